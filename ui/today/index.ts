// The day's view and the daily reports: the pages, the report dialog, the photos of the moment,
// the ratings, and the panels the child page shows.
import { lazyPage } from '../app/kit';
export { listReportPdfs, startReportFontsLoading } from './reportFolder';
export { upsertCompteRenduJour } from './compteRenduJour';
export { TropDePhotosError, photosMomentRepo, startPhotoRetentionPurge } from './photosMoment';
export { makeReportCopy } from './reportPhotos';
export type { DailyReportData } from './dailyReport';
export { CompteRenduJourModal, type CompteRenduJourModalProps } from './CompteRenduJourModal';
export const DossierExportSection = lazyPage(() => import('./DossierExportSection'), (m) => m.DossierExportSection);
export { ReportsHistoryTab } from './ReportsHistoryTab';
export { ChildPreferencesPanel } from './ChildPreferencesPanel';
export { ratingRepo } from './ratingRepo';
export { useTodayRatings } from './useTodayRatings';
export const AujourdhuiPage = lazyPage(() => import('./AujourdhuiPage'), (m) => m.AujourdhuiPage);
