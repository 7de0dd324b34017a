// The one way the interface reaches e-mail delivery: the provider presets, the SMTP account in
// the settings store, the password in the credential store, the host's test and report commands,
// and the explanations of SMTP failures. It keeps no state: every call reads the store again.
import { invoke, type RecipientOutcome } from '../host';
import { deleteSettings, getSettings, setSettings } from '../db';
import { translate } from '../app/i18n';

export type SmtpSecurity = 'starttls' | 'ssl';

export interface SmtpProvider {
  id: string;
  label: string;
  host: string;
  port: number;
  security: SmtpSecurity;
  needsAppPassword?: boolean;
  appPasswordUrl?: string;
}

export interface SmtpConfig {
  host: string;
  port: number;
  security: SmtpSecurity;
  username: string;
  fromEmail: string;
  fromName: string;
}

export interface ReportEmail {
  to: string[];
  subject: string;
  body: string;
  attachmentPath: string;
  attachmentName: string;
}

const GOOGLE_APP_PASSWORDS = 'https://myaccount.google.com/apppasswords';

/** The first row is the default provider. */
export const SMTP_PROVIDERS: readonly SmtpProvider[] = [
  {
    id: 'gmail',
    label: 'Gmail',
    host: 'smtp.gmail.com',
    port: 587,
    security: 'starttls',
    needsAppPassword: true,
    appPasswordUrl: GOOGLE_APP_PASSWORDS,
  },
  {
    id: 'outlook',
    label: 'Outlook / Hotmail',
    host: 'smtp-mail.outlook.com',
    port: 587,
    security: 'starttls',
    needsAppPassword: true,
    appPasswordUrl: 'https://account.microsoft.com/security',
  },
  { id: 'orange', label: 'Orange', host: 'smtp.orange.fr', port: 465, security: 'ssl' },
  { id: 'free', label: 'Free', host: 'smtp.free.fr', port: 465, security: 'ssl' },
  { id: 'sfr', label: 'SFR', host: 'smtp.sfr.fr', port: 465, security: 'ssl' },
  { id: 'laposte', label: 'La Poste', host: 'smtp.laposte.net', port: 465, security: 'ssl' },
  {
    id: 'yahoo',
    label: 'Yahoo',
    host: 'smtp.mail.yahoo.com',
    port: 465,
    security: 'ssl',
    needsAppPassword: true,
    appPasswordUrl: 'https://login.yahoo.com/account/security',
  },
  { id: 'custom', label: 'Autre / personnalisé', host: '', port: 587, security: 'starttls' },
];

export const SMTP_SETTINGS_KEYS = {
  host: 'email.smtp_host',
  port: 'email.smtp_port',
  security: 'email.security',
  username: 'email.username',
  fromEmail: 'email.from_email',
  fromName: 'email.from_name',
} as const;

const FIELDS = Object.keys(SMTP_SETTINGS_KEYS) as (keyof typeof SMTP_SETTINGS_KEYS)[];

export async function loadSmtpConfig(): Promise<SmtpConfig | null> {
  const values = await Promise.all(FIELDS.map((f) => getSettings(SMTP_SETTINGS_KEYS[f])));
  const stored = Object.fromEntries(FIELDS.map((f, i) => [f, values[i]])) as Record<(typeof FIELDS)[number], string | null>;
  if (!stored.host || !stored.fromEmail) return null;
  return {
    host: stored.host,
    // Leading digits, blanks skipped; a text without them gives NaN, which the host refuses.
    port: stored.port ? parseInt(stored.port, 10) : 587,
    security: stored.security === 'ssl' ? 'ssl' : 'starttls',
    username: stored.username ?? stored.fromEmail,
    fromEmail: stored.fromEmail,
    fromName: stored.fromName ?? '',
  };
}

export async function saveSmtpConfig(config: SmtpConfig): Promise<void> {
  await Promise.all([
    setSettings(SMTP_SETTINGS_KEYS.host, config.host.trim()),
    setSettings(SMTP_SETTINGS_KEYS.port, String(config.port)),
    setSettings(SMTP_SETTINGS_KEYS.security, config.security),
    setSettings(SMTP_SETTINGS_KEYS.username, config.username.trim()),
    setSettings(SMTP_SETTINGS_KEYS.fromEmail, config.fromEmail.trim()),
    setSettings(SMTP_SETTINGS_KEYS.fromName, config.fromName.trim()),
  ]);
}

/** Deletes the six settings, then the password (not when a delete failed). */
export async function clearSmtpConfig(): Promise<void> {
  await Promise.all(FIELDS.map((f) => deleteSettings(SMTP_SETTINGS_KEYS[f])));
  await clearSmtpPassword();
}

export async function setSmtpPassword(password: string): Promise<void> {
  await invoke('keyring_set_smtp_password', { value: password });
}

export async function hasSmtpPassword(): Promise<boolean> {
  return (await invoke('keyring_has_smtp_password')) === true;
}

export async function clearSmtpPassword(): Promise<void> {
  await invoke('keyring_clear_smtp_password');
}

function serverFields(config: SmtpConfig) {
  return {
    smtpHost: config.host,
    smtpPort: config.port,
    security: config.security,
    username: config.username || config.fromEmail,
  };
}

export async function testSmtp(config: SmtpConfig): Promise<boolean> {
  return (await invoke('smtp_test', { payload: serverFields(config) })) === true;
}

/**
 * Sends the report; the answer tells what became of each recipient, in the order of `to` less
 * blanks and repeats. It fails when no recipient could be sent to.
 */
export async function sendReportEmail(config: SmtpConfig, report: ReportEmail): Promise<RecipientOutcome[]> {
  const answer = await invoke('send_report_email', {
    payload: {
      ...serverFields(config),
      fromEmail: config.fromEmail,
      fromName: config.fromName,
      to: report.to,
      subject: report.subject,
      body: report.body,
      attachmentPath: report.attachmentPath,
      attachmentName: report.attachmentName,
    },
  });
  return answer.recipients;
}

// Rules in order: the first whose piece appears in the lower-cased error text gives the answer.
// The certificate and STARTTLS rules come before the network rule, since the server did answer.
const EXPLANATIONS: { pieces: string[]; answer: string | (() => string) }[] = [
  {
    pieces: ['starttls is not supported'],
    answer: () => translate('reglages.email.explain.starttls_missing'),
  },
  {
    pieces: ['invalid peer certificate: unknown issuer', 'invalid peer certificate: not valid for this server name'],
    answer: () => translate('reglages.email.explain.certificate'),
  },
  {
    pieces: ['application-specific password', '5.7.9', 'invalidsecondfactor'],
    answer:
      "Gmail demande un « mot de passe d'application » (et non votre mot de passe habituel), car votre compte a la " +
      `validation en 2 étapes. Créez-en un sur ${GOOGLE_APP_PASSWORDS}, puis collez ce code à 16 lettres ici.`,
  },
  {
    pieces: ['535', 'badcredentials', 'authentication failed', 'username and password not accepted', 'invalid login', 'auth'],
    answer:
      'identifiants refusés par le serveur. vérifiez votre adresse et votre mot de passe. si votre messagerie a la ' +
      "double authentification, utilisez un « mot de passe d'application ».",
  },
  {
    pieces: ['timed out', 'timeout', 'dns', 'connect'],
    answer: 'impossible de joindre le serveur. vérifiez le serveur SMTP, le port et votre connexion internet.',
  },
];

/** A French explanation of a host error text; unknown texts come back unchanged. */
export function explainSmtpError(error: string): string {
  const lower = error.toLowerCase();
  const rule = EXPLANATIONS.find((r) => r.pieces.some((p) => lower.includes(p)));
  if (!rule) return error;
  return typeof rule.answer === 'function' ? rule.answer() : rule.answer;
}

/** True when the port is the well-known one of the other security mode (465 with STARTTLS, 587 with SSL/TLS). */
export function portSecurityMismatch(port: number, security: SmtpSecurity): boolean {
  return (port === 465 && security === 'starttls') || (port === 587 && security === 'ssl');
}

export async function isEmailReady(): Promise<boolean> {
  if (!(await loadSmtpConfig())) return false;
  return hasSmtpPassword();
}
