// Whether an activity handles things a small child could swallow or choke on. The catalogue says
// it in words, not in a field: its material and safety texts speak of small objects, of
// swallowing or choking. The words are read in the four languages the texts come in, clause by
// clause, and a clause that says the things are too big for that ("trop gros pour être avalés",
// "no small parts") is a precaution already met, not a hazard.
import { memoParTexte, normaliserTexte, type Activite } from '../catalogue';

/** Below this age in months a child takes no part in an activity with small objects. */
export const AGE_SANS_PETITS_OBJETS = 36;

// Patterns over folded text (no accents, lower case).
const DANGERS: readonly RegExp[] = [
  // French
  /\bpetit(e)?s? (objet|piece|element|caillou|jouet|perle|bille|graine|bout)s?x?\b/,
  /\baval(e|er|es|ez|ent|ee|ees|ant)\b/,
  /\betouff/,
  /\bfausse route/,
  /\b(peu(ven)?t|pourrai(en)?t) etre (porte|mis)e?s? a la bouche/,
  /\bpiles? bouton/,
  // things counted before and after the game, so that none goes missing
  /\bcompt(er|e|es|ee|ees)\b.*\b(avant|au debut)\b/,
  // English
  /\bsmall (objects?|parts?|items?|pieces?|beads?|stones?|pebbles?|toys?)\b/,
  /\bswallow/,
  /\bchok(e|es|ed|ing)\b/,
  /\bbutton batter/,
  /\bcount(ed)?\b.*\b(before|at the start)\b/,
  // Spanish
  /\b(objetos?|piezas?|elementos?|cosas?) pequen[oa]s?\b|\bpequen[oa]s? (objetos?|piezas?)\b/,
  /\btrag(ar|a|an|ue|arse|arlos|arlas|arla|arlo)\b/,
  /\batragant|\basfixi/,
  /\bcontar\b.*\b(antes|al principio)\b|\bcontad[oa]s\b.*\b(antes|al principio)\b/,
  // German
  /\bkleine?[nrs]? (gegenstande?|teile?|dinge?|objekte?)\b/,
  /\bkleinteil/,
  /\bverschluck/,
  /\berstick/,
  /\b(gezahlt|zahlen)\b.*\b(vorher|davor|vor und nach)\b|\bvor und nach\b.*\bzahlen\b/,
];

// A clause that holds one of these says the things are big enough, or that there are none.
const PRECAUTIONS_TENUES: readonly RegExp[] = [
  /\btrop gros|\bassez gros\w* pour ne|\bimpossible a avaler|\bplus gros\w* que|\bne (peut|peuvent|puisse|puissent) pas etre avale/,
  /\b(ni|sans|aucun\w*|pas de|jamais de|rien de)\b(\W+\w+){0,3}\W+petit/,
  /\btoo (big|large)\b|\b(big|large) enough\b|\bcan'?t be swallowed|\bcannot be swallowed|\b(no|without|nothing)\b(\W+\w+){0,3}\W+small/,
  /\bdemasiado grandes?\b|\b(lo bastante|suficientemente) grandes?\b|\bimposible de tragar|\b(sin|ningun|ninguna|ni|nada)\b(\W+\w+){0,3}\W+pequen/,
  /\bzu gross|\bgross genug|\bnicht verschluckt werden kann|\b(ohne|keine?n?|nichts)\b(\W+\w+){0,3}\W+klein/,
  // a check the adult makes before the game: the parts are looked at, then the game is safe
  /\b(verifi|check|revis|prufe?n?\b|uberpruf)/,
];

const CLAUSES = /[.;:!?\n()]+/;

/** Whether a text speaks of a hazard of small objects, swallowing or choking that it does not rule out. */
export const texteParlePetitsObjets = memoParTexte((texte: string): boolean =>
  normaliserTexte(texte)
    .replace(/ß/g, 'ss')
    .split(CLAUSES)
    .some((clause) => DANGERS.some((motif) => motif.test(clause)) && !PRECAUTIONS_TENUES.some((motif) => motif.test(clause))),
);

/**
 * Whether the activity involves small objects: its material or safety text says so in the
 * language it is shown in or in its stored French.
 */
export function parlePetitsObjets(activite: Activite): boolean {
  const fr = activite.textes_fr;
  const textes = dernier?.textes ?? [];
  // The same activity is asked about for each child of a group in turn: its last answer serves
  // while the texts it was given for are the same.
  if (
    !dernier ||
    textes[0] !== activite.materiel_texte ||
    textes[1] !== activite.conseils_securite ||
    textes[2] !== fr?.materiel_texte ||
    textes[3] !== fr?.conseils_securite
  ) {
    const lus = [activite.materiel_texte, activite.conseils_securite, fr?.materiel_texte, fr?.conseils_securite];
    dernier = { textes: lus, verdict: lus.some((texte) => texte !== undefined && texteParlePetitsObjets(texte)) };
  }
  return dernier.verdict;
}

let dernier: { textes: ReadonlyArray<string | undefined>; verdict: boolean } | null = null;
