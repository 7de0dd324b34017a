// E-mail: the SMTP settings, the report mail and the settings section.
import { lazyPage } from '../app/kit';
export { explainSmtpError, isEmailReady, loadSmtpConfig, sendReportEmail } from './smtpMailer';
export type { RecipientOutcome } from '../host';
export { loadSenderNames, setSenderNamesLoader } from './senderName';
export const EmailSection = lazyPage(() => import('./EmailSection'), (m) => m.EmailSection);
