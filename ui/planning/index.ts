// Planning: the planner's records, its generation and the weather it reads, the stored plans, the
// activity sheets with the material they use.
import { lazyPage } from '../app/kit';
export {
  PREFERENCES_PAR_DEFAUT,
  type AlertePlanning,
  type ActivitePlanifiee,
  type ContexteChoix,
  type ContexteScore,
  type ContextePlanning,
  type EnfantPlanning,
  type FeteActive,
  type MeteoPlanning,
  type PlagePlanifiee,
  type ResultatPlanning,
  type TypeJournee,
} from './records';
export { loadLatestDayPlanning, recentActiviteIds, saveDayPlanning, savePlanningResult } from './planningRepo';
export { catalogueParId, plagesEnLangue } from './activitesEnLangue';
export { showPlanningAlerts, type Traduire } from './alertesToast';
export {
  TYPES_PLAGE_ACTIVITE,
  autreIdee,
  computeStatistiques,
  decouperMateriel,
  genererPlanning,
  refusGeneration,
  type RefusGeneration,
} from './generateur';
export {
  METEO_INDISPONIBLE,
  conditionMeteoPlanning,
  formatTemperature,
  getMeteo,
  libelleMeteo,
  type MeteoActuelle,
  type MeteoBundle,
} from './meteo';
export { meteoDuMois } from './saisons';
export { texteAPart, texteNonAdaptes } from './adaptation';
export { enfantsAPartStockes, enfantsDeLActivite, repartirEnfants } from './participants';
export { ICONES_METEO, ICONE_SANS_PREVISION } from './PlanningDayCard';
export { materielsForActivite, type ActiviteMaterielMapping } from './materielsForActivite';
export { MaterielChips } from './MaterielChips';
export { ActiviteSections, ActiviteTitreLigne } from './ActiviteSections';
export const PlanningPage = lazyPage(() => import('./PlanningPage'), (m) => m.PlanningPage);
