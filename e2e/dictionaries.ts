// The dictionaries as the interface merges them, read from data/i18n, for tests that hold a
// screen against the texts of its language.
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const i18n = resolve(process.env.MB_ROOT ?? '.', 'data/i18n');

export function loadDictionary(lang: string): Record<string, string> {
  return Object.assign(
    {},
    ...readdirSync(join(i18n, lang))
      .filter((f) => f.endsWith('.json'))
      .map((f) => JSON.parse(readFileSync(join(i18n, lang, f), 'utf8'))),
  );
}

/** The interface languages besides French, each with a browser locale that selects it. */
export const OTHER_LANGUAGES = [
  ['en-GB', 'en'],
  ['es-ES', 'es'],
  ['de-DE', 'de'],
] as const;
