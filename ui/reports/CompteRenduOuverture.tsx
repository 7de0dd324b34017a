// Where the today screen opens a child's daily report: the screen hands over the day it shows,
// and the dialog gets the child's activities of that day with the child's ratings.
import type { PlagePlanifiee } from '../planning';
import { activitesCompteRendu } from './compteRenduForm';
import { CompteRenduJourModal } from './CompteRenduJourModal';
import type { Rating } from '../ratings';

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

/** The daily report dialog for the chosen child, while one is chosen. */
export function CompteRenduOuvert({ ouverture, onClose }: CompteRenduOuvertProps) {
  if (!ouverture) return null;
  return (
    <CompteRenduJourModal
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      enfantId={ouverture.enfantId}
      enfantPrenom={ouverture.enfantPrenom}
      amPrenom={ouverture.amPrenom}
      dateIso={ouverture.dateIso}
      activites={activitesCompteRendu(ouverture.plages, ouverture.enfantId, ouverture.ratingsByPlageEnfant)}
    />
  );
}
