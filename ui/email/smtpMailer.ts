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
 * blanks and repeats: when every address is refused or invalid, nothing was sent. A failure of
 * the server or of the request as a whole rejects with "<kind>: <detail>" (`smtpFailure`).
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

/**
 * The kinds of e-mail failure the host tells apart: the server or the request as a whole.
 * `no_config` is the page's own, for a send without a stored account.
 */
export const SMTP_FAILURE_KINDS = [
  'unreachable',
  'timeout',
  'certificate',
  'secure_connection',
  'starttls_missing',
  'auth_refused',
  'app_password',
  'sender_refused',
  'message_refused',
  'server_refused',
  'connection_lost',
  'protocol',
  'no_password',
  'no_config',
  'invalid_sender',
  'no_recipient',
  'too_many_recipients',
  'invalid_attachment',
  'attachment_unreadable',
  'message_build',
] as const;
export type SmtpFailureKind = (typeof SMTP_FAILURE_KINDS)[number];

/** A failure as the host answers it, "<kind>: <detail>"; a text of another form has no kind. */
export interface SmtpFailure {
  kind: SmtpFailureKind | null;
  /** The server's or the host's own words, shown only on request. */
  detail: string;
}

export function smtpFailure(error: unknown): SmtpFailure {
  const text = typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
  const match = /^([a-z_]+): ([\s\S]*)$/.exec(text);
  const kind = match && (SMTP_FAILURE_KINDS as readonly string[]).includes(match[1]) ? (match[1] as SmtpFailureKind) : null;
  return kind && match ? { kind, detail: match[2] } : { kind: null, detail: text };
}

/** The failure the page raises itself when no SMTP account is stored. */
export function noConfigFailure(): Error {
  return new Error('no_config: configuration email introuvable');
}

// Kinds that share one explanation: what she can do about them is the same.
const EXPLANATION_OF: Record<SmtpFailureKind, string> = {
  unreachable: 'unreachable',
  timeout: 'timeout',
  certificate: 'certificate',
  secure_connection: 'secure_connection',
  starttls_missing: 'starttls_missing',
  auth_refused: 'auth_refused',
  app_password: 'app_password',
  sender_refused: 'sender_refused',
  message_refused: 'message_refused',
  server_refused: 'server_refused',
  connection_lost: 'connection_lost',
  protocol: 'protocol',
  no_password: 'no_password',
  no_config: 'no_config',
  invalid_sender: 'invalid_sender',
  no_recipient: 'request',
  too_many_recipients: 'request',
  invalid_attachment: 'request',
  attachment_unreadable: 'request',
  message_build: 'request',
};

/** What the user can do about a failure of this kind, in the interface language. */
export function explainSmtpFailure(kind: SmtpFailureKind): string {
  return translate(`reglages.email.explain.${EXPLANATION_OF[kind]}`, { url: GOOGLE_APP_PASSWORDS });
}

/**
 * An e-mail failure explained in the interface language; a text of no known kind (the host's
 * argument errors) comes back unchanged.
 */
export function explainSmtpError(error: string): string {
  const { kind } = smtpFailure(error);
  return kind ? explainSmtpFailure(kind) : error;
}

/** True when the port is the well-known one of the other security mode (465 with STARTTLS, 587 with SSL/TLS). */
export function portSecurityMismatch(port: number, security: SmtpSecurity): boolean {
  return (port === 465 && security === 'starttls') || (port === 587 && security === 'ssl');
}

export async function isEmailReady(): Promise<boolean> {
  if (!(await loadSmtpConfig())) return false;
  return hasSmtpPassword();
}
