// The page's one translation facility: the active language, `t`/`translate`, `changeLanguage`,
// `intlLocale` and the hook that re-renders components when the language changes.
import { useCallback, useMemo, useSyncExternalStore } from 'react';
import { dictionaries, hasDictionary, loadDictionary, type Dictionaries } from './dictionaries';
import { LANGUAGE_STORAGE_KEY, detectLanguage, isSupported, languagePart, localeOf } from './language';
import { lookup, type TranslateOptions } from './lookup';

export { lookup, type TranslateOptions } from './lookup';
export { LANGUAGES, dictionaries, loadDictionary } from './dictionaries';
export { languagePart } from './language';

/** The product's display name, offered to every text as "{{product}}". */
export const PRODUCT_NAME = 'Mirabou';

const dicts: Dictionaries = dictionaries;
let active = 'fr';
const listeners = new Set<() => void>();

function storage(): Storage | undefined {
  try {
    return typeof localStorage === 'undefined' ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

function store(code: string): void {
  try {
    storage()?.setItem(LANGUAGE_STORAGE_KEY, code);
  } catch {
    // Storage refused: the language still applies for this page, it is just not remembered.
  }
}

function readStored(): string | null {
  try {
    return storage()?.getItem(LANGUAGE_STORAGE_KEY) ?? null;
  } catch {
    return null;
  }
}

/** Tells the components that the language or its texts changed. */
function notify(): void {
  listeners.forEach((l) => l());
}

/** Reads the texts of `code`'s language; a failure leaves the French texts showing, and is logged. */
function readTexts(code: string): Promise<void> {
  return loadDictionary(languagePart(code)).catch((e: unknown) => console.error('[i18n] texts not read:', code, e));
}

let firstTexts: Promise<void> = Promise.resolve();

/** Detects the language (stored choice, then the browser view's languages) and stores it. */
export function initTranslations(): void {
  const nav = typeof navigator === 'undefined' ? undefined : (navigator as Navigator & { userLanguage?: string });
  active = detectLanguage({
    stored: readStored(),
    languages: nav?.languages,
    userLanguage: nav?.userLanguage,
    language: nav?.language,
  });
  store(active);
  // The first screen is mounted once these texts are read (see `translationsReady`).
  firstTexts = readTexts(active);
  notify();
}

/** Settles once the texts of the language detected at load are at hand; the first screen waits for it. */
export function translationsReady(): Promise<void> {
  return firstTexts;
}

/** Lookup in the active language, for code outside components. */
export function translate(key: string, options?: TranslateOptions): string {
  return lookup(dicts, active, key, options, { product: PRODUCT_NAME });
}

let latestChoice: string | undefined;

/**
 * Switches the interface to `code`. A language whose texts are at hand switches at once; another
 * switches once its texts are read, so no screen shows in a mix of two languages meanwhile.
 */
export function changeLanguage(code: string): void {
  latestChoice = code;
  const apply = () => {
    active = code;
    store(code);
    notify();
  };
  if (hasDictionary(languagePart(code))) apply();
  else {
    void readTexts(code).then(() => {
      // A later choice wins over one whose texts arrived late.
      if (latestChoice === code) apply();
    });
  }
}
/** The active language as chosen (may carry a region). */
export function currentLanguage(): string {
  return active;
}

/** Locale for dates and numbers of `code`, by default of the active language. */
export function intlLocale(code?: string): string {
  return localeOf(code ?? (active || 'fr'));
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export interface TranslationState {
  language: string;
  resolvedLanguage: string;
  changeLanguage: (code: string) => void;
}

/** `t` and the translation state; the caller renders again whenever the language changes. */
export function useTranslation(): { t: typeof translate; i18n: TranslationState } {
  const language = useSyncExternalStore(subscribe, currentLanguage, currentLanguage);
  // A new `t` per language, so memoised callers that depend on it follow the change.
  const t = useCallback(
    (key: string, options?: TranslateOptions) => lookup(dicts, language, key, options, { product: PRODUCT_NAME }),
    [language],
  );
  const i18n = useMemo(
    () => ({ language, resolvedLanguage: resolvedOf(language), changeLanguage }),
    [language],
  );
  return { t, i18n };
}

function resolvedOf(code: string): string {
  return isSupported(code) ? languagePart(code) : 'fr';
}

initTranslations();
