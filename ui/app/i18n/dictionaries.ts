// The four dictionaries, assembled from the partial files under data/i18n/<language>/.
// French is read with the first script; the other languages when they are chosen.

export const LANGUAGES = ['fr', 'en', 'es', 'de'] as const;
export type Language = (typeof LANGUAGES)[number];

export type Dictionary = Record<string, string>;
export type Dictionaries = Partial<Record<Language, Dictionary>>;

/** Merge order of the partial dictionaries: a later file wins on a duplicate key. */
export const PARTIALS = [
  'common',
  'aujourdhui',
  'reglages',
  'materiel',
  'enfants',
  'planning',
  'aide',
  'nav',
  'wizard',
  'themes',
  'pdf',
  'calendrier',
] as const;

/**
 * Builds one flat dictionary per language from files keyed by their path
 * (".../<language>/<partial>.json"). A language without any file is left out, so its lookups
 * fall back to French.
 */
export function mergeDictionaries(files: Record<string, Dictionary>): Dictionaries {
  const byPath = new Map<string, Dictionary>();
  for (const [path, content] of Object.entries(files)) {
    const m = path.match(/([a-z]{2})\/([^/]+)\.json$/);
    if (m) byPath.set(`${m[1]}/${m[2]}`, content);
  }
  const out: Dictionaries = {};
  for (const lang of LANGUAGES) {
    const parts = PARTIALS.map((p) => byPath.get(`${lang}/${p}`)).filter((d): d is Dictionary => d !== undefined);
    if (parts.length) out[lang] = Object.assign({}, ...parts);
  }
  return out;
}

// Bundled as their text and parsed here: JSON.parse reads the few hundred kilobytes of a language
// several times faster than the script parser reads the same data as object literals. French is in
// the first script (every other language falls back to it); each other language is a script of its
// own, read when it is chosen.
const frenchTexts = import.meta.glob<string>('../../../data/i18n/fr/*.json', { eager: true, query: '?raw', import: 'default' });
const otherTexts = import.meta.glob<string>(['../../../data/i18n/*/*.json', '!../../../data/i18n/fr/*.json'], {
  query: '?raw',
  import: 'default',
});

function parsed(texts: Record<string, string>): Record<string, Dictionary> {
  return Object.fromEntries(Object.entries(texts).map(([path, text]): [string, Dictionary] => [path, JSON.parse(text) as Dictionary]));
}

/** The dictionaries read so far; French always, the others once `loadDictionary` has read them. */
export const dictionaries: Dictionaries = mergeDictionaries(parsed(frenchTexts));

const loading = new Map<Language, Promise<void>>();

/** Whether the texts of `lang` are at hand (an unknown language has nothing to read: French serves). */
export function hasDictionary(lang: string): boolean {
  return !(LANGUAGES as readonly string[]).includes(lang) || dictionaries[lang as Language] !== undefined;
}

/** Reads the texts of one language into `dictionaries`, once; a failed read can be tried again. */
export function loadDictionary(lang: string): Promise<void> {
  if (hasDictionary(lang)) return Promise.resolve();
  const language = lang as Language;
  let pending = loading.get(language);
  if (!pending) {
    const files = Object.entries(otherTexts).filter(([path]) => path.includes(`/${language}/`));
    pending = Promise.all(files.map(async ([path, read]): Promise<[string, string]> => [path, await read()]))
      .then((texts) => {
        dictionaries[language] = mergeDictionaries(parsed(Object.fromEntries(texts)))[language] ?? {};
      })
      .finally(() => loading.delete(language));
    loading.set(language, pending);
  }
  return pending;
}
