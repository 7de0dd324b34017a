// The e-mail settings page's form and actions: read when the page opens, stored by save and by
// test, removed on request. The password typed in the form stays here only until it is in the
// credential store, and goes with the page when the page goes; it is never logged.
import { create } from 'zustand';
import { loadSenderNames } from './senderName';
import {
  SMTP_PROVIDERS,
  clearSmtpConfig,
  hasSmtpPassword,
  loadSmtpConfig,
  saveSmtpConfig,
  setSmtpPassword,
  testSmtp,
  type SmtpConfig,
  type SmtpProvider,
  type SmtpSecurity,
} from './smtpMailer';

export interface EmailForm {
  providerId: string;
  host: string;
  port: number;
  security: SmtpSecurity;
  fromName: string;
  fromEmail: string;
  username: string;
}

export interface EmailState {
  /** False until the stored settings have been read. */
  loaded: boolean;
  form: EmailForm;
  /** The password as typed; emptied once it is stored. */
  password: string;
  /** Whether the credential store holds a password. */
  passwordStored: boolean;
  /** The form's settings as read or last stored (`formText`), to tell whether anything changed. */
  storedForm: string | null;
}

export interface EmailActions {
  /** Reads the stored settings into the form; fails with the read's error, the form left unshown. */
  load(): Promise<void>;
  /** Forgets the form, the typed password with it; a read still on its way is dropped. */
  close(): void;
  edit(change: Partial<Omit<EmailForm, 'providerId'>>): void;
  typePassword(password: string): void;
  /** A preset fills the server fields; "custom" keeps them for the user to change. */
  chooseProvider(id: string): void;
  /** Stores the form, then the password when one was typed; fails with the first error. */
  save(): Promise<void>;
  /** Stores the form, then tries it against the server: true when the server took it. */
  test(): Promise<boolean>;
  /** Removes the stored settings and password; the form keeps what it shows. */
  remove(): Promise<void>;
}

const DEFAULT_PROVIDER = SMTP_PROVIDERS[0];

const initial: EmailState = {
  loaded: false,
  form: {
    providerId: DEFAULT_PROVIDER.id,
    host: DEFAULT_PROVIDER.host,
    port: 587,
    security: 'starttls',
    fromName: '',
    fromEmail: '',
    username: '',
  },
  password: '',
  passwordStored: false,
  storedForm: null,
};

export const presetOf = (providerId: string): SmtpProvider => SMTP_PROVIDERS.find((p) => p.id === providerId) ?? DEFAULT_PROVIDER;

/** The settings the form stores, as one text; the provider is no setting of its own. */
export const formText = (f: EmailForm) => JSON.stringify([f.host, f.port, f.security, f.fromName, f.fromEmail, f.username]);

/** True when leaving would lose settings or a password typed and not stored. */
export const isDirty = (s: EmailState) => s.storedForm !== null && (formText(s.form) !== s.storedForm || s.password !== '');

export const missingFields = (f: EmailForm) => f.host.trim() === '' || f.fromEmail.trim() === '';

const configOf = (f: EmailForm): SmtpConfig => ({
  host: f.host.trim(),
  port: f.port,
  security: f.security,
  username: (f.username || f.fromEmail).trim(),
  fromEmail: f.fromEmail.trim(),
  fromName: f.fromName.trim(),
});

/**
 * The password to store. App passwords are shown in groups ("abcd efgh ijkl mnop") and pasted
 * with their spaces, which are no part of them; any other password is kept exactly as typed,
 * since blanks can belong to it. A password of blanks only is no password.
 */
export function cleanedPassword(typed: string, needsAppPassword: boolean): string {
  if (needsAppPassword) return typed.replace(/\s+/gu, '');
  return typed.trim() === '' ? '' : typed;
}

/** The childminder's first and last name from her profile, to propose as sender name. */
async function profileSenderName(): Promise<string> {
  const { prenom, nom } = await loadSenderNames();
  return [prenom, nom].filter((part) => part).join(' ').trim();
}

function formOf(config: SmtpConfig): EmailForm {
  return {
    providerId: SMTP_PROVIDERS.find((p) => p.host === config.host)?.id ?? 'custom',
    host: config.host,
    port: config.port,
    security: config.security,
    fromName: config.fromName,
    fromEmail: config.fromEmail,
    username: config.username,
  };
}

export const useEmailStore = create<EmailState & EmailActions>()((set, get) => {
  // Each read takes a number; only the newest one's answer fills the form.
  let reads = 0;

  async function storeForm(): Promise<void> {
    const { form, password } = get();
    await saveSmtpConfig(configOf(form));
    set({ storedForm: formText(form) });
    const cleaned = cleanedPassword(password, presetOf(form.providerId).needsAppPassword === true);
    if (cleaned === '') return;
    await setSmtpPassword(cleaned);
    set({ password: '', passwordStored: true });
  }

  return {
    ...initial,

    async load() {
      const mine = ++reads;
      // Without a profile there is just no name to propose.
      const [config, passwordStored, profileName] = await Promise.all([
        loadSmtpConfig(),
        hasSmtpPassword(),
        profileSenderName().catch(() => ''),
      ]);
      if (mine !== reads) return;
      const form = config ? formOf(config) : { ...initial.form, fromName: profileName };
      set({ loaded: true, form, password: '', passwordStored, storedForm: formText(form) });
    },

    close() {
      reads++;
      set(initial);
    },

    edit(change) {
      set({ form: { ...get().form, ...change } });
    },

    typePassword(password) {
      set({ password });
    },

    chooseProvider(id) {
      const preset = SMTP_PROVIDERS.find((row) => row.id === id);
      const fields = preset && id !== 'custom' ? { host: preset.host, port: preset.port, security: preset.security } : {};
      set({ form: { ...get().form, providerId: id, ...fields } });
    },

    save: storeForm,

    async test() {
      // The test runs on what was stored, as the form stood when it was asked for.
      const config = configOf(get().form);
      await storeForm();
      return testSmtp(config);
    },

    async remove() {
      await clearSmtpConfig();
      set({ passwordStored: false, password: '', storedForm: formText(get().form) });
    },
  };
});
