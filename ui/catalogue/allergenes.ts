// The allergen families: what a child's allergies text is read for, and the words that betray a
// family in an activity's texts. One reviewed table serves the planner (which keeps such
// activities away from the child) and the child form (which tells what was recognised).
//
// Words are written in the singular, accents as they come: both sides are folded (lower case, no
// accents, œ as oe) and drop a final s or x before comparing, so "cacahouètes" and "gâteaux"
// match. German umlauts fold to ae, oe, ue in an activity's texts, so that "Küchenrolle" does not
// hold "kuchen"; an allergies text and the words are read both ways, since parents type "Nüsse"
// as well as "Nusse". A plain word (or group of words) must match whole words; "mehl*" also
// matches the words it begins, "*teig" the words it ends, "*milch*" anything holding it: the
// compound words of German. Wrongly excluding an activity is acceptable; letting an allergen
// through is not, so misspellings parents often write are listed too.
//
// Beside the families, any food the allergies text names (a fruit, a vegetable: aliments.ts) is
// kept out as a family of its own, under the key "aliment." and its id.
import { currentLanguage } from '../app/i18n';
import { ALIMENTS, ALIMENTS_PAR_ID, motsDeLAliment, motsEcartes, nomDeLAliment } from './aliments';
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

/** An allergen family, or a food named in an allergies text ("aliment.fraise"). */
export type FamilleAllergene = (typeof FAMILLES_ALLERGENES)[number] | `aliment.${string}`;

type FamilleReglementaire = (typeof FAMILLES_ALLERGENES)[number];

/** Whether the key is one of the families rather than a food of its own. */
export function estFamilleReglementaire(famille: FamilleAllergene): famille is FamilleReglementaire {
  return (FAMILLES_ALLERGENES as readonly string[]).includes(famille);
}

/** For each family, the words in French, English, Spanish and German. */
export const MOTS_ALLERGENES: Readonly<Record<FamilleReglementaire, readonly string[]>> = {
  gluten: [
    // French
    'gluten', 'gluthen', 'coeliaque', 'celiaque', 'coeliac', 'celiac', 'coeliakie', 'celiaquia', 'celiaco', 'zoliakie',
    'zoeliakie', 'ble', 'farine', 'pate', 'semoule', 'pain', 'biscuit', 'biscotte', 'gateau', 'crepe', 'couscous',
    'orge', 'seigle', 'avoine', 'epeautre', 'brioche', 'galette', 'cracker', 'chapelure', 'cereale', 'tartine',
    // English
    'gluten*', 'glutenfree',
    'wheat', 'flour', 'dough', 'playdough', 'bread', 'cookie', 'cake', 'pancake', 'pastry', 'semolina', 'barley',
    'rye', 'oat', 'spelt', 'pasta', 'noodle', 'cereal', 'breadcrumb',
    // Spanish
    'trigo', 'harina', 'masa', 'pan', 'galleta', 'bizcocho', 'pastel', 'tarta', 'semola', 'cuscus', 'cebada',
    'centeno', 'avena', 'espelta', 'cereal',
    // German
    '*mehl*', '*weizen*', 'teig', 'teig*', '*teig', 'knete', 'brot', '*brot', '*kuchen*', '*keks*', 'pfannkuchen',
    'gries', 'griess', 'grieß', 'gerste', '*roggen*', '*dinkel*', 'hafer*', '*nudel*', 'getreide', 'müsli', '*brötchen',
    'zöliakie', 'zoeliakie',
  ],
  lait: [
    'lait', 'laitier', 'laitage', 'lactose', 'lactose*', 'lactoce', 'lactoze', 'aplv', 'plv', 'cmpa', 'cmpi', 'kmpa', 'proteines de lait', 'beurre', 'fromage', 'yaourt',
    'yogourt', 'yoghourt', 'creme', 'caseine', 'lactoserum',
    'milk', 'dairy', 'lactose', 'butter', 'cheese', 'yogurt', 'yoghurt', 'cream', 'whey', 'casein',
    'leche', 'lacteo', 'lactosa', 'mantequilla', 'queso', 'yogur', 'nata', 'crema', 'caseina',
    '*milch*', '*laktose*', '*butter', '*käse', 'käse*', 'joghurt', 'sahne', 'rahm', 'quark', 'kasein',
  ],
  fruits_a_coque: [
    'fruit a coque', 'fruit sec', 'noix', 'noisette', 'amande', 'pistache', 'cajou', 'pecan', 'macadamia', 'praline',
    'nut', 'tree nut', 'walnut', 'hazelnut', 'almond', 'pistachio', 'cashew', 'nutella',
    'fruto seco', 'fruto de cascara', 'nuez', 'nuece', 'avellana', 'almendra', 'pistacho', 'anacardo', 'pecana',
    '*nuss*', '*nüss*', '*mandel*', 'pistazie*', 'schalenfrucht*', 'schalenfrücht*',
  ],
  arachide: [
    'arachide', 'arachyde', 'cacahuete', 'cacahouete', 'cacahuette', 'cacahouette', 'cacaouete', 'kakahuete',
    'peanut', 'groundnut', 'cacahuate', 'mani',
    '*erdnuss*', '*erdnüss*',
  ],
  oeuf: [
    'oeuf', 'meringue', 'mayonnaise', 'mayo',
    'egg', 'eggshell',
    'huevo', 'merengue', 'mayonesa',
    'ei', 'eier', 'eier*', 'hühnerei*',
    // German compounds of "Ei": the allergy, the intolerance, the parts of an egg.
    'eiallerg*', 'eiunverträglich*', 'eiintoleranz', 'eifrei', 'eihaltig', 'eiprotein*', 'eiweiß*', 'eiklar', 'eigelb', 'eidotter',
  ],
  soja: ['soja', 'soy', 'soya', 'soybean', 'tofu', '*soja*'],
  sesame: ['sesame', 'tahini', 'sesamo', '*sesam*'],
  poisson: ['poisson', 'fish', 'pescado', 'pez', 'atun', 'thon', 'tuna', 'saumon', 'salmon', '*fisch*', 'lachs'],
  crustaces: [
    'crustace', 'crevette', 'crabe', 'homard', 'langoustine', 'fruits de mer', 'fruit de mer',
    'shellfish', 'crustacean', 'shrimp', 'prawn', 'crab', 'lobster', 'seafood',
    'marisco', 'crustaceo', 'gamba', 'camaron', 'cangrejo', 'langosta',
    // "Krabbe" as a word or the end of one: "krabbeln" (to crawl) is no crab.
    '*krebs*', 'garnele*', 'krabbe', 'krabben', '*krabbe', '*krabben', 'krabbenfleisch', 'hummer', 'schalentier*',
    'meeresfrucht*', 'meeresfrücht*',
  ],
  moutarde: ['moutarde', 'mustard', 'mostaza', '*senf*'],
};

/** A word without its plural mark: a final s or x goes, from words of four letters on. */
function singulier(mot: string): string {
  return mot.length > 3 && (mot.endsWith('s') || mot.endsWith('x')) ? mot.slice(0, -1) : mot;
}

/**
 * A text folded for matching. German umlauts become ae, oe, ue when `umlauts` is set, and lose
 * their dots otherwise; ß is ss, and ï stays apart ("maïs" is not "mais", the French "but").
 */
function plier(texte: string, umlauts: boolean): string {
  let t = texte.normalize('NFC').toLowerCase().replace(/ß/g, 'ss').replace(/ï/g, 'ii');
  if (umlauts) t = t.replace(/ä/g, 'ae').replace(/ö/g, 'oe').replace(/ü/g, 'ue');
  return normaliserTexte(t);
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
  const vus = new Set<string>();
  for (const ecrit of mots) {
    // Each word both ways, with its umlauts as ae, oe, ue and without their dots.
    for (const mot of new Set([plier(ecrit, true), plier(ecrit, false)])) {
      if (vus.has(mot)) continue;
      vus.add(mot);
      const ouvert = mot.startsWith('*');
      const ferme = mot.endsWith('*');
      const coeur = mot.replace(/\*/g, '').trim();
      if (ouvert && ferme) motifs.dedans.push(coeur);
      else if (ouvert) motifs.fins.push(coeur);
      else if (ferme) motifs.debuts.push(coeur);
      else motifs.entiers.push(` ${coeur.split(/[^a-z0-9]+/).filter((m) => m !== '').map(singulier).join(' ')} `);
    }
  }
  return motifs;
}

const MOTIFS = new Map<FamilleAllergene, Motifs>([
  ...FAMILLES_ALLERGENES.map((famille): [FamilleAllergene, Motifs] => [famille, motifsDe(MOTS_ALLERGENES[famille])]),
  // What an activity must not hold for a food: its words and, for a group, its members' words.
  ...ALIMENTS.map((aliment): [FamilleAllergene, Motifs] => [`aliment.${aliment.id}`, motifsDe(motsEcartes(aliment))]),
]);

// What names a food in an allergies text: its own words only ("agrumes" names the group, "citron"
// names the lemon alone).
const MOTIFS_NOMMANT = new Map(ALIMENTS.map((aliment) => [aliment.id, motifsDe(motsDeLAliment(aliment))]));

/** A text ready to be searched: folded, cut into words, each word in the singular. */
export interface TexteAllergenes {
  /** The singular words joined by single spaces, with a space at each end. */
  phrase: string;
  mots: string[];
}

function preparer(texte: string, umlauts: boolean): TexteAllergenes {
  const mots = plier(texte, umlauts)
    .split(/[^a-z0-9]+/)
    .filter((mot) => mot !== '');
  return { phrase: ` ${mots.map(singulier).join(' ')} `, mots };
}

/** An activity's text ready to be searched: its German words with their umlauts as ae, oe, ue. */
export function preparerTexteAllergenes(texte: string): TexteAllergenes {
  return preparer(texte, true);
}

function correspond(texte: TexteAllergenes, motifs: Motifs): boolean {
  if (motifs.entiers.some((entier) => texte.phrase.includes(entier))) return true;
  return texte.mots.some(
    (mot) =>
      motifs.debuts.some((debut) => mot.startsWith(debut)) ||
      motifs.fins.some((fin) => mot.endsWith(fin) || singulier(mot).endsWith(fin)) ||
      motifs.dedans.some((dedans) => mot.includes(dedans)),
  );
}

// A prepared activity text is kept by its reader and asked about the same families run after run.
const reponses = new WeakMap<TexteAllergenes, Map<FamilleAllergene, boolean>>();

/** Whether the prepared text names the family (or, for a food, it or the foods of its group). */
export function texteNommeFamille(texte: TexteAllergenes, famille: FamilleAllergene): boolean {
  let connues = reponses.get(texte);
  if (!connues) reponses.set(texte, (connues = new Map()));
  let reponse = connues.get(famille);
  if (reponse === undefined) {
    const motifs = MOTIFS.get(famille);
    reponse = motifs !== undefined && correspond(texte, motifs);
    connues.set(famille, reponse);
  }
  return reponse;
}

/** An allergies text read both ways: with umlauts as ae, oe, ue, and without their dots. */
function lectures(allergies: string): TexteAllergenes[] {
  return [preparer(allergies, true), preparer(allergies, false)];
}

/**
 * The allergen families an allergies text names, in the order of `FAMILLES_ALLERGENES`, then the
 * foods it names beside them, in the order of the food table.
 */
export function famillesAllergenes(allergies: string | null | undefined): FamilleAllergene[] {
  if (!allergies || allergies.trim() === '') return [];
  const textes = lectures(allergies);
  const familles: FamilleAllergene[] = FAMILLES_ALLERGENES.filter((famille) => textes.some((texte) => texteNommeFamille(texte, famille)));
  for (const aliment of ALIMENTS) {
    const motifs = MOTIFS_NOMMANT.get(aliment.id);
    if (motifs && textes.some((texte) => correspond(texte, motifs))) familles.push(`aliment.${aliment.id}`);
  }
  return familles;
}

/**
 * The words of an allergies text that name a food outside the families, as typed ("fraises",
 * "pomme"), each once, in the order of the text.
 */
export function alimentsNommes(allergies: string | null | undefined): string[] {
  if (!allergies || allergies.trim() === '') return [];
  const trouves = famillesAllergenes(allergies).filter((famille) => !estFamilleReglementaire(famille));
  if (trouves.length === 0) return [];
  const motifs = trouves.flatMap((famille) => MOTIFS_NOMMANT.get(famille.slice('aliment.'.length)) ?? []);
  const ecrits: string[] = [];
  // Each word as typed, or two or three in a row for a food of several words ("pomme de terre").
  const mots = allergies.match(/[\p{L}\p{M}'-]+/gu) ?? [];
  for (let i = 0; i < mots.length; i++) {
    for (const longueur of [3, 2, 1]) {
      const ecrit = mots.slice(i, i + longueur).join(' ');
      if (i + longueur > mots.length) continue;
      const lus = lectures(ecrit);
      const nomme = motifs.some((m) =>
        lus.some((lu) => (longueur === 1 ? correspond(lu, m) : m.entiers.some((entier) => lu.phrase === entier))),
      );
      if (nomme) {
        if (!ecrits.includes(ecrit)) ecrits.push(ecrit);
        i += longueur - 1;
        break;
      }
    }
  }
  return ecrits;
}

/** The families' names in the interface language, joined by commas; a food by its own name. */
export function libellesFamilles(familles: readonly FamilleAllergene[], t: (key: string) => string): string {
  return familles
    .map((famille) => {
      if (estFamilleReglementaire(famille)) return t(`common.allergene.${famille}`);
      const aliment = ALIMENTS_PAR_ID.get(famille.slice('aliment.'.length));
      return aliment ? nomDeLAliment(aliment, currentLanguage() || 'fr') : famille;
    })
    .join(', ');
}
