// E-mail: the SMTP settings, the report mail and the settings section.
import { lazyPage } from '../app/kit';
export {
  SMTP_PROVIDERS,
  SMTP_SETTINGS_KEYS,
  clearSmtpConfig,
  clearSmtpPassword,
  explainSmtpError,
  hasSmtpPassword,
  isEmailReady,
  loadSmtpConfig,
  saveSmtpConfig,
  sendReportEmail,
  setSmtpPassword,
  type ReportEmail,
  type SmtpConfig,
  type SmtpProvider,
  type SmtpSecurity,
} from './smtpMailer';
export type { RecipientOutcome } from '../host';
export { loadSenderNames, setSenderNamesLoader } from './senderName';
export const EmailSection = lazyPage(() => import('./EmailSection'), (m) => m.EmailSection);
