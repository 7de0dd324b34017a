// The day's view: the links that call or write to a parent, and the small presentation pieces
// other screens share with it.
import { lazyPage } from '../app/kit';
export {
  childReportFolder,
  listReportPdfs,
  reportFileName,
  slugPrenom,
  startReportFontsLoading,
  writeDailyReportPdf,
  type DailyReportPdfResult,
} from './reportFolder';
// Daily reports: the record, the photos of the moment, the dialog, the PDF and the child page's panels.
export * from './compteRenduJour';
export {
  MAX_PHOTOS_PAR_PLAGE,
  TropDePhotosError,
  makeMissingReportCopies,
  photosForReport,
  photosMomentRepo,
  startPhotoRetentionPurge,
  type PhotoMoment,
  type PhotoMomentInput,
  type PhotoRapport,
} from './photosMoment';
export { makeReportCopy } from './reportPhotos';
export { ACCENTS_PAR_DEFAUT, accentsDeLaSaison, type AccentsPalette, type ActiviteCompteRendu, type DailyReportData } from './dailyReport';
export * from './compteRenduForm';
export { CompteRenduJourModal, type CompteRenduJourModalProps } from './CompteRenduJourModal';
export { CompteRenduJourDone, type CompteRenduJourDoneProps } from './CompteRenduJourDone';
export const DossierExportSection = lazyPage(() => import('./DossierExportSection'), (m) => m.DossierExportSection);
export { ReportsHistoryTab, type HistoryEntry } from './ReportsHistoryTab';
export { ChildPreferencesPanel } from './ChildPreferencesPanel';
export { ratingRepo, NOTE_MAX, type Rating, type RatingInput, type RatingValue } from './ratingRepo';
export { useTodayRatings, cleNotation, type TodayRatings } from './useTodayRatings';
export { NotationsPlage, PastilleNotation, ChoixNotation, EditeurMot, VALEURS_NOTATION, type NotationsPlageProps } from './NotationsPlage';
export { EVALUATIONS_ACTIVITE, ajouterEvaluation, derniereEvaluation, type Evaluation, type ValeurEvaluation } from './evaluations';
export { ActiviteDetailModal, type ActiviteDetailModalProps } from './ActiviteDetailModal';
export { CartePlage, type CartePlageProps } from './CartePlage';
export { BandeauSaison, type BandeauSaisonProps } from './BandeauSaison';
export { QuestionFete, useQuestionFete } from './QuestionFete';
export { PreparerDemain, GrilleMaterielImpression, type PreparerDemainProps } from './PreparerDemain';
export { MaterialChecklistStore } from './checklistStore';
export { materielsDuJour } from './materielsDuJour';
export { SlotUndoRegistry } from './slotUndo';
export { prochainJourDePresence, type ProchainJour } from './journee';
export { HUMEURS, construireContexteJour } from './planJour';
export { type OuvertureCompteRendu } from './CompteRenduOuverture';
export type { EtatPageAujourdhui } from './AujourdhuiPage';
export const AujourdhuiPage = lazyPage(() => import('./AujourdhuiPage'), (m) => m.AujourdhuiPage);
