// Seasons: the calendar of themes and special days, the user's choices, today's season state,
// its palette on the interface, the yearly question and the "my year" settings section.
import { lazyPage } from '../../app/kit';
export type { Repere } from './calendrier';
export { langueSaison } from './resolution';
export { loadFetesChoix, loadFetesDemandees, setFeteChoix, setFeteDemandee, setFetesChoix, type Choix } from './choix';
export { useSaisonPalette } from './palette';
export { nextRepereAProposer } from './question';
export { useSaison, type EtatSaison } from './useSaison';
export const MonAnneeSection = lazyPage(() => import('./MonAnneeSection'), (m) => m.MonAnneeSection);
