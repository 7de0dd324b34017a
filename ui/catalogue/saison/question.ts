// The yearly question: which landmark, not celebrated by default and not yet decided, to offer
// a few days before it starts.
import { defaultActiveIds, type LangueSaison, type Repere } from './calendrier';
import { numeroDe } from './jours';
import { listReperesAnnee } from './resolution';

export const HORIZON_QUESTION = 10;

export interface RepereAProposer {
  repere: Repere;
  /** Calendar days from the given date to the landmark's start (1 to the horizon). */
  jours: number;
}

export function nextRepereAProposer(
  date: Date,
  langue: LangueSaison,
  decides: ReadonlySet<string>,
  horizon: number = HORIZON_QUESTION,
): RepereAProposer | null {
  const annee = date.getFullYear();
  const parDefaut = new Set(defaultActiveIds());
  const aujourdhui = numeroDe(date);
  for (const repere of [...listReperesAnnee(annee, langue), ...listReperesAnnee(annee + 1, langue)]) {
    if (parDefaut.has(repere.id) || decides.has(repere.id)) continue;
    const jours = numeroDe(repere.debut) - aujourdhui;
    // A landmark starting today is too late to prepare for.
    if (jours >= 1 && jours <= horizon) return { repere, jours };
  }
  return null;
}
