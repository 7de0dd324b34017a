// Which language the interface speaks, and the locale used to format dates and numbers.
import { LANGUAGES, type Language } from './dictionaries';

export const LANGUAGE_STORAGE_KEY = 'mrbu-language';

/** The language part of a code: the text before the first "-", in lower case. */
export function languagePart(code: string): string {
  return code.split('-')[0].toLowerCase();
}

export function isSupported(code: string): boolean {
  return (LANGUAGES as readonly string[]).includes(languagePart(code));
}

/** Language in lower case, region in upper case ("en-us" becomes "en-US"). */
export function canonicalLanguage(code: string): string {
  try {
    return Intl.getCanonicalLocales(code)[0] ?? code;
  } catch {
    // Not a well-formed tag: keep what was given, only the language part matters anyway.
    const [lang, ...rest] = code.split('-');
    return [lang.toLowerCase(), ...rest.map((p) => (p.length === 2 ? p.toUpperCase() : p))].join('-');
  }
}

export interface LanguageSources {
  stored?: string | null;
  languages?: readonly string[];
  userLanguage?: string;
  language?: string;
}

/** The first supported candidate in detection order, or "fr". */
export function detectLanguage(src: LanguageSources): string {
  const order = [src.stored || undefined, ...(src.languages ?? []), src.userLanguage, src.language];
  const found = order.find((c): c is string => typeof c === 'string' && c !== '' && isSupported(c));
  return found ? canonicalLanguage(found) : 'fr';
}

const LOCALES: Record<Language, string> = { fr: 'fr-FR', en: 'en-GB', es: 'es-ES', de: 'de-DE' };

/** Date-formatting locale of a language code; French for anything unsupported. */
export function localeOf(code: string): string {
  return LOCALES[languagePart(code) as Language] ?? 'fr-FR';
}
