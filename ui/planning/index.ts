// Planning: calendar helpers, the material words the engine and the activity sheets pair by, the
// planner's records and preferences, and the stored plans.
import { lazyPage } from '../app/kit';
export * from './records';
export {
  listLatestPlanning,
  loadLatestDayPlanning,
  recentActiviteIds,
  saveDayPlanning,
  savePlanningResult,
  type PlanningDuJour,
} from './planningRepo';
export { lirePlagesPlanifiees } from './plagesJson';
export { activiteEnLangue, catalogueParId, plagesEnLangue, plansEnLangue, type CatalogueParId } from './activitesEnLangue';
export { showPlanningAlerts, texteAlerte, type Traduire } from './alertesToast';
export {
  FILTRES,
  MOTS_VIDES_MATERIEL,
  enfantsNonAdaptes,
  famillesDansActivite,
  cleMateriel,
  motsMateriel,
  type EnfantNonAdapte,
  filterBySaison,
  filtreAge,
  filtreAllergies,
  filtreDureePlage,
  filtreEnergie,
  filtreLieuMeteo,
  filtreMateriel,
  filtreSaisonSemaine,
  filtreTailleGroupe,
  passeFiltresDurs,
} from './filtres';
export { choisirActivite, scoreActivite } from './choix';
export {
  CAUSES_PLAGES_VIDES,
  ERREUR_NOMBRE_JOURS,
  TYPES_PLAGE_ACTIVITE,
  autreIdee,
  computeStatistiques,
  decouperMateriel,
  genererOuRefuser,
  genererPlanning,
  refusGeneration,
  type CausePlageVide,
  type RefusGeneration,
  toActivitePlanifiee,
} from './generateur';
export {
  CLE_CACHE_METEO,
  METEO_INDISPONIBLE,
  cleCacheMeteo,
  conditionMeteoPlanning,
  getMeteo,
  libelleMeteo,
  meteoDuCodeWmo,
  type ConditionMeteo,
  type IconeMeteo,
  type MeteoActuelle,
  type MeteoBundle,
  type MeteoDuCode,
  type MeteoJour,
  type RaisonSansMeteo,
  type ResultatMeteo,
} from './meteo';
export { equilibreThemes, semainesDeLaPeriode, themesDuJour, type EquilibreThemes, type JourDeGrille, type LigneEquilibre } from './vuesPlanning';
export { activiteManuelle, rechercherActivites, RAISON_CHOIX_MANUEL } from './editionJour';
export { conflitAllergies, texteNonAdaptes, valeursConflit, type ConflitAllergies } from './adaptation';
export {
  PlanningPdfExport,
  groupesDeJours,
  joursAImprimer,
  nomFichierPlanning,
  tableDuGroupe,
  type ResultatEcriturePdf,
  type CelluleTable,
  type TablePlanning,
  type TextesTable,
} from './planningPdf';
export { ActivityPicker, type ActivityPickerProps } from './ActivityPicker';
export { DayDetailModal, type DayDetailModalProps } from './DayDetailModal';
export { DuplicateDayDialog, type DuplicateDayDialogProps } from './DuplicateDayDialog';
export { PlannedActivitySheet, type PlannedActivitySheetProps } from './PlannedActivitySheet';
export { ICONES_METEO, ICONE_SANS_PREVISION, PlanningDayCard, type PlanningDayCardProps } from './PlanningDayCard';
export { PlanningWeekGrid, type PlanningWeekGridProps } from './PlanningWeekGrid';
export { ThemeBalance } from './ThemeBalance';
export {
  CLE_DOSSIER_EXPORT,
  ensureFolder,
  folderExists,
  getOutputRoot,
  offerPdfDownload,
  planningsFolder,
  setOutputRoot,
} from './outputFolder';
export { materielsForActivite, type ActiviteMaterielMapping } from './materielsForActivite';
export { MaterielChips, MaterielThumb, type MaterielChipsProps } from './MaterielChips';
export { matchMaterielTokens, splitDeroule, splitVariations, type MotMateriel } from './activiteTextes';
export { ActiviteSections, ActiviteTitreLigne } from './ActiviteSections';
export const PlanningPage = lazyPage(() => import('./PlanningPage'), (m) => m.PlanningPage);
