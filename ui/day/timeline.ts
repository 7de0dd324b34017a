// Geometry of the hours timeline.
import { toMinutes } from './heures';
import type { Plage } from './profilsJournee';

// One pixel per minute, from 6 h to 22 h.
export const PREMIERE_HEURE = 6;
export const DERNIERE_HEURE = 22;
export const PX_PAR_HEURE = 60;
export const HAUTEUR_PISTE = (DERNIERE_HEURE - PREMIERE_HEURE) * PX_PAR_HEURE;
const MINUTE_HAUT_PISTE = PREMIERE_HEURE * 60;
/** A very short slot still gets a block tall enough to read and click. */
export const HAUTEUR_BLOC_MIN = 24;

export const HEURES = Array.from({ length: DERNIERE_HEURE - PREMIERE_HEURE + 1 }, (_, i) => PREMIERE_HEURE + i);

/** Where a slot's block sits on the track, in pixels from its top (negative before 6 h). */
export function placeBloc(plage: Pick<Plage, 'heure_debut' | 'heure_fin'>): { top: number; height: number } {
  const debut = toMinutes(plage.heure_debut);
  return { top: debut - MINUTE_HAUT_PISTE, height: Math.max(toMinutes(plage.heure_fin) - debut, HAUTEUR_BLOC_MIN) };
}
