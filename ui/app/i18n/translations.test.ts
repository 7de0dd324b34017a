import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dictionaries, type Dictionaries } from './dictionaries';
import { canonicalLanguage, detectLanguage, localeOf } from './language';
import { lookup, type TranslateOptions } from './lookup';

const dicts: Dictionaries = {
  fr: {
    greet: 'bonjour {{ name }}',
    only_fr: 'seulement en français',
    brand: 'bienvenue dans {{product}}',
    'count_all_one': '{{count}} objet',
    'count_all_other': '{{count}} objets',
    'n_zero': 'aucun',
    'n_one': 'un',
    'n': 'plusieurs',
    empty: 'vide : [{{v}}]',
  },
  en: {
    greet: 'hello {{name}}, {{unknown}} stays',
    'count_all_one': '{{count}} item',
    'count_all_other': '{{count}} items',
  },
};

describe('lookup', () => {
  const cases: Array<[string, string, string, TranslateOptions | undefined, string]> = [
    ['interpolation with spaces in the braces', 'fr', 'greet', { name: 'Léa' }, 'bonjour Léa'],
    ['unknown placeholder is kept as written', 'en-GB', 'greet', { name: 'Tom' }, 'hello Tom, {{unknown}} stays'],
    ['placeholder without a value stays', 'fr', 'greet', undefined, 'bonjour {{ name }}'],
    ['a present empty value gives nothing', 'fr', 'empty', { v: '' }, 'vide : []'],
    ['values are not escaped', 'fr', 'greet', { name: '<b>&</b>' }, 'bonjour <b>&</b>'],
    ['missing in English falls back to French', 'en', 'only_fr', undefined, 'seulement en français'],
    ['unsupported language falls back to French', 'it', 'greet', { name: 'x' }, 'bonjour x'],
    ['missing everywhere gives the key', 'en', 'nope.key', undefined, 'nope.key'],
    ['count 0 in French is "one"', 'fr', 'count', { count: 0, context: 'all' }, '0 objet'],
    ['count 0 in English is "other"', 'en', 'count', { count: 0, context: 'all' }, '0 items'],
    ['count 1 in English is "one"', 'en-US', 'count', { count: 1, context: 'all' }, '1 item'],
    ['count 2 in French is "other"', 'fr-FR', 'count', { count: 2, context: 'all' }, '2 objets'],
    ['_zero wins for 0', 'fr', 'n', { count: 0 }, 'aucun'],
    ['plural category before the plain key', 'fr', 'n', { count: 1 }, 'un'],
    ['plain key when no plural form exists', 'fr', 'n', { count: 5 }, 'plusieurs'],
    ['an empty context is ignored', 'fr', 'n', { count: 1, context: '' }, 'un'],
    ['the product name is offered to every text', 'fr', 'brand', undefined, 'bienvenue dans Mirabou'],
    ['numbers in plain decimal form', 'fr', 'greet', { name: 2.5 }, 'bonjour 2.5'],
  ];
  it.each(cases)('%s', (_, lang, key, options, expected) => {
    expect(lookup(dicts, lang, key, options, { product: 'Mirabou' })).toBe(expected);
  });

  it('reads the real French texts', () => {
    expect(lookup(dictionaries, 'fr', 'materiel.page.count', { count: 0, context: 'all' })).toBe('0 objet disponible');
    expect(lookup(dictionaries, 'fr', 'materiel.page.count', { count: 3, context: 'filtered' })).toBe('3 objets trouvés');
    expect(lookup(dictionaries, 'fr', 'reglages.apropos.version')).toBe('version {{version}}');
  });
});

describe('language', () => {
  const cases: Array<[string, Parameters<typeof detectLanguage>[0], string]> = [
    ['first preferred supported language, region kept', { languages: ['de-AT', 'en'] }, 'de-AT'],
    ['no supported candidate gives French', { languages: ['it-IT'], language: 'it-IT' }, 'fr'],
    ['the stored choice wins over the system', { stored: 'en', languages: ['de-DE'] }, 'en'],
    ['an empty stored value is skipped', { stored: '', languages: ['es-ES'] }, 'es-ES'],
    ['canonical form', { languages: ['en-us'] }, 'en-US'],
    ['legacy user language before the current language', { languages: ['pt'], userLanguage: 'es', language: 'de' }, 'es'],
    ['current language last', { languages: [], language: 'DE' }, 'de'],
  ];
  it.each(cases)('%s', (_, sources, expected) => {
    expect(detectLanguage(sources)).toBe(expected);
  });

  it.each([
    ['fr', 'fr-FR'],
    ['en-US', 'en-GB'],
    ['es', 'es-ES'],
    ['de-AT', 'de-DE'],
    ['pt-BR', 'fr-FR'],
  ])('locale of %s is %s', (code, locale) => {
    expect(localeOf(code)).toBe(locale);
  });

  it('canonical form of a malformed tag keeps its language part', () => {
    expect(canonicalLanguage('en_us').startsWith('en')).toBe(true);
  });
});

describe('the facility at start and on change', () => {
  // Each test loads the facility afresh (the test set-up has one loaded with every language).
  beforeEach(() => vi.resetModules());
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.resetModules();
  });

  function fakeStorage(initial: Record<string, string> = {}) {
    const data = new Map(Object.entries(initial));
    return {
      data,
      getItem: (k: string) => data.get(k) ?? null,
      setItem: (k: string, v: string) => void data.set(k, v),
    };
  }

  it('stores the detected language at every start and follows changeLanguage', async () => {
    const storage = fakeStorage();
    vi.stubGlobal('localStorage', storage);
    vi.stubGlobal('navigator', { languages: ['de-AT', 'en'], language: 'de-AT' });
    const i18n = await import('./index');
    expect(i18n.currentLanguage()).toBe('de-AT');
    expect(storage.data.get('mrbu-language')).toBe('de-AT');
    expect(i18n.intlLocale()).toBe('de-DE');

    i18n.changeLanguage('fr');
    expect(storage.data.get('mrbu-language')).toBe('fr');
    expect(i18n.translate('common.loading')).toBe('chargement…');
    expect(i18n.intlLocale()).toBe('fr-FR');
  });

  it('goes on without storage when it refuses access', async () => {
    vi.stubGlobal('localStorage', {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    });
    vi.stubGlobal('navigator', { languages: ['es-ES'], language: 'es-ES' });
    const i18n = await import('./index');
    expect(i18n.currentLanguage()).toBe('es-ES');
    expect(() => i18n.changeLanguage('en')).not.toThrow();
  });

  it('reads the texts of a language detected at load before the first screen shows', async () => {
    vi.stubGlobal('localStorage', fakeStorage({ 'mrbu-language': 'de' }));
    vi.stubGlobal('navigator', { languages: ['fr-FR'], language: 'fr-FR' });
    const i18n = await import('./index');
    await i18n.translationsReady();
    expect(i18n.translate('common.loading')).toBe('Wird geladen …');
  });

  it('switches to a chosen language once its texts are read; the latest choice wins', async () => {
    vi.stubGlobal('localStorage', fakeStorage());
    vi.stubGlobal('navigator', { languages: ['fr-FR'], language: 'fr-FR' });
    const i18n = await import('./index');
    expect(i18n.dictionaries.en).toBeUndefined();

    i18n.changeLanguage('en');
    // Not in a mix of two languages meanwhile: French until the English texts are there.
    expect(i18n.currentLanguage()).toBe('fr-FR');
    await vi.waitFor(() => expect(i18n.currentLanguage()).toBe('en'));
    expect(i18n.translate('common.loading')).toBe('loading…');

    // Spanish chosen, then French (at hand) before the Spanish texts arrive: French stays.
    i18n.changeLanguage('es');
    i18n.changeLanguage('fr');
    await i18n.loadDictionary('es');
    await new Promise((r) => setTimeout(r, 0));
    expect(i18n.currentLanguage()).toBe('fr');
    expect(i18n.translate('common.loading')).toBe('chargement…');
  });
});
