// The one way the interface reaches e-mail delivery: the provider presets, the SMTP account in
// the settings store, the password in the credential store, the host's test and report commands,
// and the explanations of SMTP failures. It keeps no state: every call reads the store again.
import { hostErrorKind, invoke, type HostErrorKind, type RecipientOutcome } from '../host';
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
  // Its name is the interface's own text (reglages.email.provider_custom).
  { id: 'custom', label: '', host: '', port: 587, security: 'starttls' },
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
 * the server or of the request as a whole rejects with the host's failure (`smtpFailure`).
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
 * What the user can do about each kind of e-mail failure: the server or the request as a whole.
 * Kinds that share a row share one explanation. `no_config` is the page's own, for a send without
 * a stored account.
 */
const EXPLANATION_OF = {
  smtp_unreachable: 'unreachable',
  timeout: 'timeout',
  tls_certificate: 'certificate',
  tls: 'secure_connection',
  smtp_no_starttls: 'starttls_missing',
  smtp_auth: 'auth_refused',
  smtp_app_password: 'app_password',
  smtp_sender_refused: 'sender_refused',
  smtp_message_refused: 'message_refused',
  smtp_refused: 'server_refused',
  smtp_connection_lost: 'connection_lost',
  smtp_protocol: 'protocol',
  no_password: 'no_password',
  no_config: 'no_config',
  smtp_invalid_sender: 'invalid_sender',
  smtp_request: 'request',
} as const satisfies Partial<Record<HostErrorKind | 'no_config', string>>;

export type SmtpFailureKind = keyof typeof EXPLANATION_OF;
export const SMTP_FAILURE_KINDS = Object.keys(EXPLANATION_OF) as SmtpFailureKind[];

/** The failure a send raises itself when no SMTP account is stored. */
class NoSmtpConfigError extends Error {
  constructor() {
    super('no SMTP account is stored');
    this.name = 'NoSmtpConfigError';
  }
}

export function noConfigFailure(): Error {
  return new NoSmtpConfigError();
}

/** An e-mail failure: its kind when it is one of the e-mail kinds, else null. */
export interface SmtpFailure {
  kind: SmtpFailureKind | null;
  /** The server's or the host's own words, shown only on request. */
  detail: string;
}

const isSmtpFailureKind = (kind: string | null): kind is SmtpFailureKind => kind !== null && Object.hasOwn(EXPLANATION_OF, kind);

export function smtpFailure(error: unknown): SmtpFailure {
  if (error instanceof NoSmtpConfigError) return { kind: 'no_config', detail: '' };
  const kind = hostErrorKind(error);
  const detail = error instanceof Error ? error.message : String(error);
  return { kind: isSmtpFailureKind(kind) ? kind : null, detail };
}

/** What the user can do about a failure of this kind, in the interface language. */
export function explainSmtpFailure(kind: SmtpFailureKind): string {
  return translate(`reglages.email.explain.${EXPLANATION_OF[kind]}`, { url: GOOGLE_APP_PASSWORDS });
}

/**
 * An e-mail failure explained in the interface language; a failure of no e-mail kind (the host's
 * argument errors) is told by its own words.
 */
export function explainSmtpError(error: unknown): string {
  const { kind, detail } = smtpFailure(error);
  return kind ? explainSmtpFailure(kind) : detail;
}

/** True when the port is the well-known one of the other security mode (465 with STARTTLS, 587 with SSL/TLS). */
export function portSecurityMismatch(port: number, security: SmtpSecurity): boolean {
  return (port === 465 && security === 'starttls') || (port === 587 && security === 'ssl');
}

export async function isEmailReady(): Promise<boolean> {
  if (!(await loadSmtpConfig())) return false;
  return hasSmtpPassword();
}
