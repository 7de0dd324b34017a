// The daily reports: the record of a child's day, the dialog that fills, prints and sends it, the
// PDF and its folder, and the history the child page shows.
import { lazyPage } from '../app/kit';
export { listReportPdfs, startReportFontsLoading } from './compteRenduDossier';
export { upsertCompteRenduJour } from './compteRenduJour';
export type { DailyReportData } from './compteRenduContenu';
export { CompteRenduJourModal, type CompteRenduJourModalProps } from './CompteRenduJourModal';
export { CompteRenduOuvert, type OuvertureCompteRendu } from './CompteRenduOuverture';
/** The child page's history of reports, read when that page first shows it. */
export const ReportsHistoryTab = lazyPage(() => import('./ReportsHistoryTab'), (m) => m.ReportsHistoryTab);
