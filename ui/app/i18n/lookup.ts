// Key lookup with French fallback, plural and context variants, and "{{name}}" interpolation.
import type { Dictionaries, Language } from './dictionaries';
import { languagePart } from './language';

export type TranslateOptions = Record<string, unknown> & { count?: number; context?: string };

const pluralRules = new Map<string, Intl.PluralRules>();

function pluralCategory(lang: string, count: number): string {
  let rules = pluralRules.get(lang);
  if (!rules) {
    rules = new Intl.PluralRules(lang);
    pluralRules.set(lang, rules);
  }
  return rules.select(count);
}

/** Candidate keys in one language, from the most specific to the plain key. */
function candidates(key: string, lang: string, options: TranslateOptions | undefined): string[] {
  const count = typeof options?.count === 'number' ? options.count : undefined;
  const context = typeof options?.context === 'string' && options.context !== '' ? options.context : undefined;
  const withCount = (base: string) =>
    count === undefined
      ? [base]
      : [...(count === 0 ? [`${base}_zero`] : []), `${base}_${pluralCategory(lang, count)}`, base];
  return [...(context !== undefined ? withCount(`${key}_${context}`) : []), ...withCount(key)];
}

function asText(value: unknown): string {
  if (value === undefined || value === null) return '';
  return String(value);
}

/**
 * Replaces each "{{ name }}" by the value of `name`. A name absent from `values` keeps its
 * placeholder as written, so a forgotten value shows up instead of vanishing. Values are
 * inserted as they are: texts are always rendered as plain text, never as markup.
 */
export function interpolate(text: string, values: Record<string, unknown>): string {
  return text.replace(/\{\{\s*([^{}\s]+)\s*\}\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? asText(values[name]) : whole,
  );
}

/** Looks `key` up in the active language, then in French; the key itself when nowhere. */
export function lookup(
  dicts: Dictionaries,
  active: string,
  key: string,
  options?: TranslateOptions,
  defaults: Record<string, unknown> = {},
): string {
  const first = languagePart(active);
  const langs = first === 'fr' ? ['fr'] : [first, 'fr'];
  for (const lang of langs) {
    const dict = dicts[lang as Language];
    if (!dict) continue;
    for (const candidate of candidates(key, lang, options)) {
      const text = dict[candidate];
      if (text !== undefined) return interpolate(text, { ...defaults, ...options });
    }
  }
  return key;
}
