// The allergen families: what a child's allergies text is read for, and the words that betray a
// family in an activity's texts. One reviewed table serves the planner (which keeps such
// activities away from the child) and the child form (which tells what was recognised).
//
// Words are written folded (no accents, lower case, œ as oe) and in the singular: both sides
// drop a final s or x before comparing, so "cacahouètes" and "gâteaux" match. A plain word (or
// group of words) must match whole words; "mehl*" also matches the words it begins, "*teig" the
// words it ends, "*milch*" anything holding it: the compound words of German. Wrongly excluding
// an activity is acceptable; letting an allergen through is not, so misspellings parents often
// write are listed too.
import { normaliserTexte } from './texte';

export const FAMILLES_ALLERGENES = [
  'gluten',
  'lait',
  'fruits_a_coque',
  'arachide',
  'oeuf',
  'soja',
  'sesame',
  'poisson',
  'crustaces',
  'moutarde',
] as const;

export type FamilleAllergene = (typeof FAMILLES_ALLERGENES)[number];

/** For each family, the words in French, English, Spanish and German. */
export const MOTS_ALLERGENES: Readonly<Record<FamilleAllergene, readonly string[]>> = {
  gluten: [
    // French
    'gluten', 'gluthen', 'coeliaque', 'celiaque', 'coeliac', 'celiac', 'coeliakie', 'celiaquia', 'celiaco', 'zoliakie',
    'zoeliakie', 'ble', 'farine', 'pate', 'semoule', 'pain', 'biscuit', 'biscotte', 'gateau', 'crepe', 'couscous',
    'orge', 'seigle', 'avoine', 'epeautre', 'brioche', 'galette', 'cracker', 'chapelure', 'cereale', 'tartine',
    // English
    'wheat', 'flour', 'dough', 'playdough', 'bread', 'cookie', 'cake', 'pancake', 'pastry', 'semolina', 'barley',
    'rye', 'oat', 'spelt', 'pasta', 'noodle', 'cereal', 'breadcrumb',
    // Spanish
    'trigo', 'harina', 'masa', 'pan', 'galleta', 'bizcocho', 'pastel', 'tarta', 'semola', 'cuscus', 'cebada',
    'centeno', 'avena', 'espelta', 'cereal',
    // German
    '*mehl*', '*weizen*', 'teig', 'teig*', '*teig', 'knete', 'brot', '*brot', '*kuchen*', '*keks*', 'pfannkuchen',
    'gries', 'griess', 'gerste', '*roggen*', '*dinkel*', 'hafer*', '*nudel*', 'getreide',
  ],
  lait: [
    'lait', 'laitier', 'laitage', 'lactose', 'lactoce', 'aplv', 'plv', 'proteines de lait', 'beurre', 'fromage', 'yaourt',
    'yogourt', 'yoghourt', 'creme', 'caseine', 'lactoserum',
    'milk', 'dairy', 'lactose', 'butter', 'cheese', 'yogurt', 'yoghurt', 'cream', 'whey', 'casein',
    'leche', 'lacteo', 'lactosa', 'mantequilla', 'queso', 'yogur', 'nata', 'crema', 'caseina',
    '*milch*', '*laktose*', '*butter', '*kase', 'kase*', 'joghurt', 'sahne', 'rahm', 'quark', 'kasein',
  ],
  fruits_a_coque: [
    'fruit a coque', 'fruit sec', 'noix', 'noisette', 'amande', 'pistache', 'cajou', 'pecan', 'macadamia', 'praline',
    'nut', 'tree nut', 'walnut', 'hazelnut', 'almond', 'pistachio', 'cashew', 'nutella',
    'fruto seco', 'fruto de cascara', 'nuez', 'nuece', 'avellana', 'almendra', 'pistacho', 'anacardo', 'pecana',
    '*nuss*', '*mandel*', 'pistazie*', 'schalenfrucht*',
  ],
  arachide: [
    'arachide', 'arachyde', 'cacahuete', 'cacahouete', 'cacahuette', 'cacaouete', 'kakahuete',
    'peanut', 'groundnut', 'cacahuate', 'mani',
    '*erdnuss*',
  ],
  oeuf: [
    'oeuf', 'meringue', 'mayonnaise', 'mayo',
    'egg', 'eggshell',
    'huevo', 'merengue', 'mayonesa',
    'ei', 'eier', 'eier*', 'huhnerei*',
  ],
  soja: ['soja', 'soy', 'soya', 'soybean', 'tofu', '*soja*'],
  sesame: ['sesame', 'tahini', 'sesamo', '*sesam*'],
  poisson: ['poisson', 'fish', 'pescado', 'pez', 'atun', 'thon', 'tuna', 'saumon', 'salmon', '*fisch*', 'lachs'],
  crustaces: [
    'crustace', 'crevette', 'crabe', 'homard', 'langoustine', 'fruits de mer', 'fruit de mer',
    'shellfish', 'crustacean', 'shrimp', 'prawn', 'crab', 'lobster', 'seafood',
    'marisco', 'crustaceo', 'gamba', 'camaron', 'cangrejo', 'langosta',
    '*krebs*', 'garnele*', 'krabbe*', 'hummer', 'schalentier*', 'meeresfrucht*',
  ],
  moutarde: ['moutarde', 'mustard', 'mostaza', '*senf*'],
};

/** A word without its plural mark: a final s or x goes, from words of four letters on. */
function singulier(mot: string): string {
  return mot.length > 3 && (mot.endsWith('s') || mot.endsWith('x')) ? mot.slice(0, -1) : mot;
}

interface Motifs {
  /** Whole words and groups of words, singular, each padded with spaces. */
  entiers: string[];
  debuts: string[];
  fins: string[];
  dedans: string[];
}

function motifsDe(mots: readonly string[]): Motifs {
  const motifs: Motifs = { entiers: [], debuts: [], fins: [], dedans: [] };
  for (const mot of mots) {
    const ouvert = mot.startsWith('*');
    const ferme = mot.endsWith('*');
    const coeur = mot.replace(/\*/g, '');
    if (ouvert && ferme) motifs.dedans.push(coeur);
    else if (ouvert) motifs.fins.push(coeur);
    else if (ferme) motifs.debuts.push(coeur);
    else motifs.entiers.push(` ${coeur.split(' ').map(singulier).join(' ')} `);
  }
  return motifs;
}

const MOTIFS = new Map(FAMILLES_ALLERGENES.map((famille) => [famille, motifsDe(MOTS_ALLERGENES[famille])]));

/** A text ready to be searched: folded, cut into words, each word in the singular. */
export interface TexteAllergenes {
  /** The singular words joined by single spaces, with a space at each end. */
  phrase: string;
  mots: string[];
}

export function preparerTexteAllergenes(texte: string): TexteAllergenes {
  const mots = normaliserTexte(texte)
    .split(/[^a-z0-9]+/)
    .filter((mot) => mot !== '');
  return { phrase: ` ${mots.map(singulier).join(' ')} `, mots };
}

/** Whether the prepared text names the family. */
export function texteNommeFamille(texte: TexteAllergenes, famille: FamilleAllergene): boolean {
  const motifs = MOTIFS.get(famille);
  if (!motifs) return false;
  if (motifs.entiers.some((entier) => texte.phrase.includes(entier))) return true;
  return texte.mots.some(
    (mot) =>
      motifs.debuts.some((debut) => mot.startsWith(debut)) ||
      motifs.fins.some((fin) => mot.endsWith(fin) || singulier(mot).endsWith(fin)) ||
      motifs.dedans.some((dedans) => mot.includes(dedans)),
  );
}

/** The allergen families an allergies text names, in the order of `FAMILLES_ALLERGENES`. */
export function famillesAllergenes(allergies: string | null | undefined): FamilleAllergene[] {
  if (!allergies || allergies.trim() === '') return [];
  const texte = preparerTexteAllergenes(allergies);
  return FAMILLES_ALLERGENES.filter((famille) => texteNommeFamille(texte, famille));
}

/** The families' names in the interface language, joined by commas. */
export function libellesFamilles(familles: readonly FamilleAllergene[], t: (key: string) => string): string {
  return familles.map((famille) => t(`common.allergene.${famille}`)).join(', ');
}
