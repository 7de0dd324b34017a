// Where the today screen opens a child's daily report. The screen hands over everything the
// report dialog needs; the dialog itself belongs to the daily reports.
import type { PlagePlanifiee } from '../planning';
import type { Rating } from './ratingRepo';

export interface OuvertureCompteRendu {
  enfantId: number;
  enfantPrenom: string;
  /** The childminder's first name. */
  amPrenom: string;
  dateIso: string;
  /** The day's slots in order, and the ratings keyed "slot id:child id", for the child's activities. */
  plages: readonly PlagePlanifiee[];
  ratingsByPlageEnfant: ReadonlyMap<string, Rating>;
}

export interface CompteRenduOuvertProps {
  ouverture: OuvertureCompteRendu | null;
  onClose: () => void;
}

/**
 * The daily report dialog for the chosen child; it shows nothing until the dialog exists. Wiring
 * it is one element: the report dialog with `ouverture`'s fields and the child's activities of
 * the day built from `plages` and `ratingsByPlageEnfant`.
 */
export function CompteRenduOuvert(_props: CompteRenduOuvertProps) {
  return null;
}
