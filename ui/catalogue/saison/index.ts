// Seasons: the calendar of themes and special days, the user's choices, today's season state,
// its palette on the interface, the yearly question and the "my year" settings section.
import { lazyPage } from '../../app/kit';
export {
  CLINS_OEIL,
  THEMES_SAISON,
  defaultActiveIds,
  type ClinOeil,
  type FenetreSaison,
  type LangueSaison,
  type PaletteSaison,
  type Portee,
  type Repere,
  type ThemeSaison,
} from './calendrier';
export { datePaques, resolveDateRule, type RegleDate } from './regles';
export {
  dansLaPortee,
  fenetresAnnee,
  finThemeSaison,
  langueSaison,
  listReperesAnnee,
  resolveClinOeil,
  resolvePaletteSaison,
  resolveThemeSaison,
  type PaletteResolue,
} from './resolution';
export {
  activeFetesIds,
  loadFetesChoix,
  loadFetesDemandees,
  setFeteChoix,
  setFeteDemandee,
  setFetesChoix,
  type Choix,
  type ChoixFetes,
  type FetesDemandees,
} from './choix';
export {
  COULEURS_TEXTE,
  PROPRIETES_PALETTE,
  applySaisonPalette,
  choisirCouleurTexte,
  proprietesPalette,
  removeSaisonPalette,
  useSaisonPalette,
} from './palette';
export { HORIZON_QUESTION, nextRepereAProposer, type RepereAProposer } from './question';
export { useSaison, type EtatSaison } from './useSaison';
export const MonAnneeSection = lazyPage(() => import('./MonAnneeSection'), (m) => m.MonAnneeSection);
