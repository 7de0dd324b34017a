// E-mail: the SMTP settings, the report mail and the settings section.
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
export { EmailProviderGuide, EmailSection, cleanedPassword } from './EmailSection';
