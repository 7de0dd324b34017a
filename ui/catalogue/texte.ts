// Text folding shared by the planning engine and the material matching: words compare without
// accents, ligatures or letter case, so "Cubes en BOIS" and "cubes en bois" name the same thing.

// eslint-disable-next-line no-control-regex -- the whole ASCII range, control characters included
const ASCII = /^[\x00-\x7f]*$/;

/** The text decomposed, without accents, with œ and æ spelt out, in lower case. */
export function normaliserTexte(text: string): string {
  // Plain ASCII (most English texts) has nothing to decompose: lower case is the whole fold.
  if (ASCII.test(text)) return text.toLowerCase();
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/œ/gi, 'oe')
    .replace(/æ/gi, 'ae')
    .toLowerCase();
}

/** The folded words of 4 letters or digits or more, each once, in order of first appearance. */
export function motsSignificatifs(text: string): string[] {
  const words = normaliserTexte(text)
    .split(/[^a-z0-9]+/)
    .filter((word) => word.length >= 4);
  return [...new Set(words)];
}

// Enough for the catalogue in two languages and the minder's own activities; beyond it (texts
// edited over a long session) the cache starts afresh rather than grow.
const TEXTES_EN_CACHE_MAX = 1000;

/** `calcul` remembered by its text, for work asked again and again of the same few texts; callers share the answer and only read it. */
export function memoParTexte<T>(calcul: (texte: string) => T): (texte: string) => T {
  const cache = new Map<string, T>();
  return (texte) => {
    let valeur = cache.get(texte);
    if (valeur === undefined) {
      if (cache.size >= TEXTES_EN_CACHE_MAX) cache.clear();
      valeur = calcul(texte);
      cache.set(texte, valeur);
    }
    return valeur;
  };
}
