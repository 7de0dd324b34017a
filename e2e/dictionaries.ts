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

export const words = (text: string): string[] => text.toLowerCase().match(/\p{L}[\p{L}'’-]*\p{L}|\p{L}/gu) ?? [];

// Words of the French side that are also ordinary words, names or codes elsewhere: brands, the
// e-mail providers, words English or Spanish share, and the fixed names of the about page's
// services ("sqlite local", the French national address base).
const NOT_FRENCH_ONLY = new Set([
  'mirabou', 'google', 'drive', 'dropbox', 'gemini', 'studio', 'montessori', 'pikler', 'reggio', 'smtp', 'free',
  'compatible', 'email', 'local', 'sqlite', 'base', 'adresse', 'nationale',
  // Also English ("a quick tour"): the planner's "au prochain tour" brought it into the French texts.
  'tour',
  // The page the host shows in the browser after a cloud sign-in, quoted by the help as it reads.
  'connexion', 'réussie',
]);

/**
 * Words of the French texts that the other language never uses: those are the French on screen.
 * Short words are left out (they are as often English, Spanish or German), and so are names.
 */
export function frenchOnly(lang: string): Set<string> {
  const own = new Set(Object.values(loadDictionary(lang)).flatMap(words));
  return new Set(
    Object.values(loadDictionary('fr'))
      .flatMap(words)
      .filter((w) => w.length >= 4 && !own.has(w) && !NOT_FRENCH_ONLY.has(w)),
  );
}

/** A French time of day as the French texts write it: "9h30", "17h", "8 h 15". */
export const FRENCH_TIME = /\b\d{1,2} ?h ?(\d{2})?\b/;
