// Every command the host serves, with the arguments it reads and the value it answers. The map is
// the interface's half of the host's command registry: a test compares its names and argument names
// with the ones the test bridge registers, so a command or an argument added, renamed or dropped on
// one side shows on the other.

export type DirectoryName = 'appLocalData' | 'appData' | 'desktop' | 'document' | 'download' | 'home';

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: FileFilter[];
  directory?: boolean;
  multiple?: boolean;
  /** For a folder: grant access to everything below it, kept across runs. */
  recursive?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: FileFilter[];
}

/** A material described by the AI service; labels and place stay in French whatever the language. */
export interface MaterialSuggestion {
  themes: string[];
  age_min_mois: number;
  lieu: string;
  justification: string;
  nom: string | null;
  notes: string | null;
}

/** One planned activity of the day, with the instruction to adapt. */
export interface DayActivityInput {
  id: string;
  titre: string;
  consigne: string;
}

/** A child present that day; the age is null when the birth date is unknown. */
export interface ChildInput {
  prenom: string;
  age_mois: number | null;
}

/** An instruction rewritten for the children present, keyed by activity id. */
export interface PersonalizedConsigne {
  id: string;
  consigne: string;
}

/** The SMTP server and account, as the e-mail commands read them. */
export interface SmtpServerArgs {
  smtpHost: string;
  smtpPort: number;
  security: string;
  username: string;
}

export interface SendEmailArgs extends SmtpServerArgs {
  fromEmail: string;
  fromName: string;
  to: string[];
  subject: string;
  body: string;
  attachmentPath: string;
  attachmentName: string;
}

/**
 * What became of one recipient of a report: sent; refused by the mail server (its reply in
 * `detail`); or not sent because the address is not one (the reason in `detail`).
 */
export interface RecipientOutcome {
  address: string;
  status: 'sent' | 'refused' | 'invalid';
  detail?: string;
}

/**
 * Where the cloud services are and how this application is registered with them (settings of the
 * build), and the loopback port of the sign-in's redirect. Addresses have no path.
 */
export interface CloudSettings {
  googleAuthUrl: string;
  googleTokenUrl: string;
  googleApiUrl: string;
  dropboxAuthUrl: string;
  dropboxApiUrl: string;
  dropboxContentUrl: string;
  googleClientIdDesktop: string;
  /** Empty when the build has none. */
  googleClientSecretDesktop: string;
  googleClientIdPwa: string;
  /** Empty when no Dropbox app is registered. */
  dropboxAppKey: string;
  companionOrigin: string;
  loopbackPort: number;
}

type AiToken = { token: string };
type NoArgs = Record<string, never>;
type Command<Args, Result> = { args: Args; result: Result };

export interface HostCommands {
  keyring_set_ai_key: Command<{ value: string }, null>;
  keyring_has_ai_key: Command<NoArgs, boolean>;
  keyring_clear_ai_key: Command<NoArgs, null>;
  keyring_set_smtp_password: Command<{ value: string }, null>;
  keyring_has_smtp_password: Command<NoArgs, boolean>;
  keyring_clear_smtp_password: Command<NoArgs, null>;
  /** This device's sync key (base64 of 32 bytes), made and stored on first use. Never log it. */
  keyring_sync_device_key: Command<NoArgs, string>;

  smtp_test: Command<{ payload: SmtpServerArgs }, boolean>;
  send_report_email: Command<{ payload: SendEmailArgs }, { recipients: RecipientOutcome[] }>;

  ai_test_key: Command<AiToken, null>;
  ai_analyze_material: Command<{ nom: string; lang: string } & AiToken, MaterialSuggestion>;
  ai_analyze_material_from_photo: Command<
    { photoBase64: string; mimeType: string; lang: string } & AiToken,
    MaterialSuggestion
  >;
  ai_personalize_day: Command<
    { activites: DayActivityInput[]; enfants: ChildInput[]; lang: string } & AiToken,
    PersonalizedConsigne[]
  >;

  /** The addresses of the geocoding and forecast services: settings of the build. */
  weather_service_urls: Command<NoArgs, { geocoder: string; forecast: string }>;

  cloud_settings: Command<NoArgs, CloudSettings>;
  /**
   * Waits for the browser's return from a sign-in on the loopback port; answers the authorisation
   * code, or rejects with the kind busy, cancelled, timeout, denied or invalid (another sign-in's
   * state), the listener's "oauth_…" code as the detail.
   */
  oauth_loopback_listen: Command<{ expectedState: string; timeoutSecs: number }, string>;
  /**
   * Answers once the listener started for `expectedState` holds the loopback port, or rejects with
   * the failure that listener ended with (busy when it could not bind).
   */
  oauth_loopback_ready: Command<{ expectedState: string }, boolean>;

  /**
   * Makes the thumbnail of a stored photo ("photos/<uuid>.jpg") or of a picture data URL unless it
   * exists; answers its path under the local data folder ("photos/thumbs/<key>.jpg").
   */
  photo_thumbnail: Command<{ picture: string }, string>;
  /** Makes the thumbnail of every stored photo file that has none yet. */
  photo_thumbnails_missing: Command<NoArgs, { made: number; failed: number }>;
  /** A picture data URL as a report embeds it: fitted into 1000 × 1000 pixels, JPEG. */
  report_picture: Command<{ dataUrl: string }, string>;
  /**
   * Makes the report copy of a photo of the moment (a picture data URL) unless it exists: the
   * picture as `report_picture` answers it, in a file; answers its path under the local data
   * folder ("photos/report/<SHA-256 of the text>.jpg").
   */
  report_photo_copy: Command<{ picture: string }, string>;
  /**
   * The keys among `keys` (SHA-256 of photos' texts, as the database's `sha256()` answers them)
   * whose report copy does not exist yet, in the order given.
   */
  report_photo_copies_missing: Command<{ keys: string[] }, string[]>;
  /** Removes the report copies written more than `days` days ago; answers how many. */
  report_photo_copies_prune: Command<{ days: number }, number>;

  /**
   * Tells the window whether the page holds typed content not saved yet; while it does, the
   * desktop's logout is held where the desktop can, `reason` naming why in its logout dialog.
   */
  window_unsaved_work: Command<{ held: boolean; reason: string }, null>;
  /** She chose to close the window and let what was not saved go: it saves what it can and goes. */
  window_close: Command<NoArgs, null>;

  /** Answers the database's path, the handle the other SQL commands take as `db`. */
  'plugin:sql|load': Command<{ db: string }, string>;
  /** Answers [rows affected, last insert id]. */
  'plugin:sql|execute': Command<{ db: string; query: string; values: unknown[] }, [number, number]>;
  'plugin:sql|select': Command<{ db: string; query: string; values: unknown[] }, unknown[]>;
  /**
   * Runs the statements in order in one call, each once for every list of values in its `rows`,
   * all or (at the first failure, whose detail names the failing run's index) none; answers each
   * run's [rows affected, last insert id].
   */
  'plugin:sql|execute_batch': Command<{ db: string; statements: { query: string; rows: unknown[][] }[] }, [number, number][]>;
  'plugin:sql|close': Command<{ db?: string }, boolean>;
  /** A consistent copy of the database under the local data folder; answers its path. */
  'plugin:sql|snapshot': Command<{ db: string; target: string }, string>;
  /** Writes the backup archive to `path` (a file the user chose); answers once it is complete. */
  'plugin:sql|export_backup': Command<{ db: string; path: string }, boolean>;
  /**
   * Replaces the database and the photos with the archive's at `path`; a refused archive rejects
   * with the refusal's kind (not_backup, no_database, newer_version, damaged, too_large, disk_full).
   */
  'plugin:sql|restore_backup': Command<{ db: string; path: string }, boolean>;
  /** How far the running backup or restore has gone; null when none runs. */
  'plugin:sql|backup_progress': Command<NoArgs, { step: string; done: number; total: number } | null>;

  'plugin:fs|exists': Command<{ path: string }, boolean>;
  'plugin:fs|mkdir': Command<{ path: string; options?: { recursive?: boolean } }, null>;
  'plugin:fs|read_dir': Command<{ path: string }, DirEntry[]>;
  /** The file's bytes as Base64 text. */
  'plugin:fs|read_file': Command<{ path: string }, string>;
  'plugin:fs|read_text_file': Command<{ path: string }, string>;
  /** `data` is the file's bytes as Base64 text. */
  'plugin:fs|write_file': Command<
    { path: string; data: string; options?: { append?: boolean; create?: boolean } },
    null
  >;
  'plugin:fs|remove': Command<{ path: string; options?: { recursive?: boolean } }, null>;
  'plugin:fs|copy_file': Command<{ fromPath: string; toPath: string }, null>;

  'plugin:dialog|open': Command<{ options: OpenDialogOptions }, string | string[] | null>;
  'plugin:dialog|save': Command<{ options: SaveDialogOptions }, string | null>;
  'plugin:dialog|message': Command<
    { message: string; title?: string; kind?: 'info' | 'warning' | 'error'; buttons?: 'Ok' | 'OkCancel' },
    'Ok' | 'Cancel'
  >;

  // The opener reads `with` only to refuse it: the page never chooses the program that opens.
  'plugin:opener|open_url': Command<{ url: string; with?: never }, null>;
  'plugin:opener|open_path': Command<{ path: string; with?: never }, null>;
  'plugin:opener|reveal_item_in_dir': Command<{ paths: string[]; with?: never }, null>;

  'plugin:path|resolve_directory': Command<{ directory: DirectoryName }, string>;
  'plugin:path|join': Command<{ paths: string[] }, string>;
}

export type HostCommandName = keyof HostCommands;

// A command's argument names; none for a command that reads nothing.
type ArgName<Args> = string extends keyof Args ? never : keyof Args & string;
// Every argument of `Args` named once, optional ones too; a command that reads nothing lists none.
type ArgTable<Args> = string extends keyof Args ? Record<string, never> : { [A in ArgName<Args>]-?: true };

// The names and their arguments, held as a value so that a test can compare them with the host's
// rows. The type makes the compiler refuse a command or an argument missing here, or one the map
// does not have.
const ARGS: { [K in HostCommandName]: ArgTable<HostCommands[K]['args']> } = {
  keyring_set_ai_key: { value: true },
  keyring_has_ai_key: {},
  keyring_clear_ai_key: {},
  keyring_set_smtp_password: { value: true },
  keyring_has_smtp_password: {},
  keyring_clear_smtp_password: {},
  keyring_sync_device_key: {},
  smtp_test: { payload: true },
  send_report_email: { payload: true },
  ai_test_key: { token: true },
  ai_analyze_material: { nom: true, lang: true, token: true },
  ai_analyze_material_from_photo: { photoBase64: true, mimeType: true, lang: true, token: true },
  ai_personalize_day: { activites: true, enfants: true, lang: true, token: true },
  weather_service_urls: {},
  cloud_settings: {},
  oauth_loopback_listen: { expectedState: true, timeoutSecs: true },
  oauth_loopback_ready: { expectedState: true },
  photo_thumbnail: { picture: true },
  photo_thumbnails_missing: {},
  report_picture: { dataUrl: true },
  report_photo_copy: { picture: true },
  report_photo_copies_missing: { keys: true },
  report_photo_copies_prune: { days: true },
  window_unsaved_work: { held: true, reason: true },
  window_close: {},
  'plugin:sql|load': { db: true },
  'plugin:sql|execute': { db: true, query: true, values: true },
  'plugin:sql|select': { db: true, query: true, values: true },
  'plugin:sql|execute_batch': { db: true, statements: true },
  'plugin:sql|close': { db: true },
  'plugin:sql|snapshot': { db: true, target: true },
  'plugin:sql|export_backup': { db: true, path: true },
  'plugin:sql|restore_backup': { db: true, path: true },
  'plugin:sql|backup_progress': {},
  'plugin:fs|exists': { path: true },
  'plugin:fs|mkdir': { path: true, options: true },
  'plugin:fs|read_dir': { path: true },
  'plugin:fs|read_file': { path: true },
  'plugin:fs|read_text_file': { path: true },
  'plugin:fs|write_file': { path: true, data: true, options: true },
  'plugin:fs|remove': { path: true, options: true },
  'plugin:fs|copy_file': { fromPath: true, toPath: true },
  'plugin:dialog|open': { options: true },
  'plugin:dialog|save': { options: true },
  'plugin:dialog|message': { message: true, title: true, kind: true, buttons: true },
  'plugin:opener|open_url': { url: true, with: true },
  'plugin:opener|open_path': { path: true, with: true },
  'plugin:opener|reveal_item_in_dir': { paths: true, with: true },
  'plugin:path|resolve_directory': { directory: true },
  'plugin:path|join': { paths: true },
};

/** Each command's argument names, by command name. */
export const HOST_COMMAND_ARGS: Readonly<Record<string, readonly string[]>> = Object.fromEntries(
  Object.entries(ARGS).map(([name, args]) => [name, Object.keys(args)]),
);
