// E-mail: the SMTP settings, the report mail and the settings section.
import { lazyPage } from '../app/kit';
export {
  explainSmtpError,
  explainSmtpFailure,
  isEmailReady,
  loadSmtpConfig,
  noConfigFailure,
  sendReportEmail,
  smtpFailure,
  type SmtpFailureKind,
} from './smtpMailer';
export type { RecipientOutcome } from '../host';
export { loadSenderNames, setSenderNamesLoader } from './senderName';
export const EmailSection = lazyPage(() => import('./EmailSection'), (m) => m.EmailSection);
