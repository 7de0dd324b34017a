// The four dictionaries, assembled from the partial files under data/i18n/<language>/.
// Every file is bundled, so the facility is ready without any asynchronous loading.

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

// Bundled as their text and parsed here: JSON.parse reads the few hundred kilobytes of the four
// languages several times faster than the script parser reads the same data as object literals,
// and this runs before the first screen can show.
const texts = import.meta.glob<string>('../../../data/i18n/*/*.json', { eager: true, query: '?raw', import: 'default' });
const files = Object.fromEntries(
  Object.entries(texts).map(([path, text]): [string, Dictionary] => [path, JSON.parse(text) as Dictionary]),
);

export const dictionaries: Dictionaries = mergeDictionaries(files);
