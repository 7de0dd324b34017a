// The seasons as the planner reads them: the season words of an activity ("Printemps, Été",
// "Automne (thématique)") against the month of the day, and the weather a month stands for on a
// day without forecast.
import { isoOfDate } from '../app/kit';
import { memoParTexte, normaliserTexte, type Activite } from '../catalogue';
import type { MeteoPlanning } from './records';

export type Saison = 'printemps' | 'ete' | 'automne' | 'hiver';

// Months 1 to 12, by the calendar's quarters: winter is December to February.
const SAISON_DU_MOIS: readonly Saison[] = [
  'hiver', 'hiver', 'printemps', 'printemps', 'printemps', 'ete', 'ete', 'ete', 'automne', 'automne', 'automne', 'hiver',
];

const MOTS_SAISON: ReadonlyArray<[RegExp, Saison]> = [
  [/\bprintemps\b/, 'printemps'],
  [/\bete\b/, 'ete'],
  [/\bautomne\b/, 'automne'],
  [/\bhiver\b/, 'hiver'],
  // The return to school is September's.
  [/\brentree\b/, 'automne'],
];

/** The seasons a season text names, or null for a text that names none ("Toute l'année"). */
export const saisonsDuTexte = memoParTexte((texte: string): ReadonlySet<Saison> | null => {
  const plie = normaliserTexte(texte);
  const saisons = new Set(MOTS_SAISON.flatMap(([motif, saison]) => (motif.test(plie) ? [saison] : [])));
  return saisons.size > 0 ? saisons : null;
});

/** The month, 1 to 12, of a "YYYY-MM-DD" text or of a date's local day. */
function moisDe(jour: string | Date): number {
  return Number((typeof jour === 'string' ? jour : isoOfDate(jour)).slice(5, 7));
}

export function saisonDuJour(jour: string | Date): Saison {
  return SAISON_DU_MOIS[moisDe(jour) - 1] ?? 'printemps';
}

/**
 * Whether the activity is meant for another season than the day's. An activity with a season
 * window of its own is held to that window by the hard filters, and its words are not read again.
 */
export function horsSaison(activite: Pick<Activite, 'saisonnalite' | 'saison_debut' | 'saison_fin'>, jour: string | Date | undefined): boolean {
  return jour !== undefined && horsDeLaSaison(activite, saisonDuJour(jour));
}

/** `horsSaison` for a day whose season is known. */
export function horsDeLaSaison(activite: Pick<Activite, 'saisonnalite' | 'saison_debut' | 'saison_fin'>, saison: Saison): boolean {
  if (activite.saison_debut && activite.saison_fin) return false;
  const saisons = saisonsDuTexte(activite.saisonnalite ?? '');
  return saisons !== null && !saisons.has(saison);
}

/**
 * The weather of a day without forecast: from November to March too cold to count on playing
 * outdoors, otherwise fine.
 */
export function meteoDuMois(jour: string | Date): MeteoPlanning {
  const mois = moisDe(jour);
  return mois >= 11 || mois <= 3 ? 'froid' : 'favorable';
}
