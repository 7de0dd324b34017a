// Allergens the planner recognises in a child's allergies text. The catalogue names them in
// French, so every allergy is brought back to one of these French words, whichever language the
// parents wrote it in.
import { normaliserTexte } from './texte';

export const ALLERGENES = [
  'arachide',
  'cacahuete',
  'noisette',
  'noix',
  'amande',
  'fruits a coque',
  'fruit a coque',
  'gluten',
  'ble',
  'farine',
  'oeuf',
  'lait',
  'lactose',
  'soja',
  'sesame',
  'poisson',
  'crustace',
  'moutarde',
] as const;

export type Allergene = (typeof ALLERGENES)[number];

/**
 * The English, Spanish and German words for each allergen, folded like the texts they are
 * looked for in. A word may stand for several allergens (a peanut is both "arachide" and
 * "cacahuete" in French recipes), so each allergen lists its own.
 */
export const EQUIVALENTS_ALLERGENES: Readonly<Record<Allergene, readonly string[]>> = {
  arachide: ['peanut', 'groundnut', 'cacahuate', 'mani', 'erdnuss'],
  cacahuete: ['peanut', 'groundnut', 'cacahuate', 'mani', 'erdnuss'],
  noisette: ['hazelnut', 'avellana', 'haselnuss'],
  noix: ['walnut', 'nut', 'nuez', 'nueces', 'nuss', 'nusse'],
  amande: ['almond', 'almendra', 'mandel'],
  'fruits a coque': ['tree nut', 'frutos secos', 'frutos de cascara', 'schalenfrucht'],
  'fruit a coque': ['tree nut', 'fruto seco', 'fruto de cascara', 'schalenfrucht'],
  gluten: [],
  ble: ['wheat', 'trigo', 'weizen'],
  farine: ['flour', 'harina', 'mehl'],
  oeuf: ['egg', 'huevo', 'ei', 'eier', 'huhnerei'],
  lait: ['milk', 'dairy', 'leche', 'lacteo', 'milch'],
  lactose: ['lactosa', 'laktose'],
  soja: ['soy', 'soya', 'soybean'],
  sesame: ['sesamo', 'sesam'],
  poisson: ['fish', 'pescado', 'pez', 'fisch'],
  crustace: ['shellfish', 'crustacean', 'crustaceo', 'marisco', 'krebstier', 'schalentier'],
  moutarde: ['mustard', 'mostaza', 'senf'],
};

// Up to this length a word is matched only whole (or with a plural s or x): "ble" would
// otherwise be found in "table" and "meuble", and "egg" or "nut" inside longer words.
const LONGUEUR_MOT_ENTIER = 3;

const regexMotEntier = new Map<string, RegExp>();

/** Whether the folded `texte` holds the folded `mot`, by the rule for its length. */
export function contientMot(texte: string, mot: string): boolean {
  if (mot.length > LONGUEUR_MOT_ENTIER) return texte.includes(mot);
  let regex = regexMotEntier.get(mot);
  if (!regex) {
    regex = new RegExp(`(?<![a-z0-9])${mot}[sx]?(?![a-z0-9])`);
    regexMotEntier.set(mot, regex);
  }
  return regex.test(texte);
}

/** The allergens named in an allergies text, as French words, in the order of `ALLERGENES`. */
export function allergenesDe(allergies: string | null | undefined): Allergene[] {
  if (!allergies) return [];
  const texte = normaliserTexte(allergies);
  return ALLERGENES.filter(
    (allergene) => contientMot(texte, allergene) || EQUIVALENTS_ALLERGENES[allergene].some((mot) => contientMot(texte, mot)),
  );
}
