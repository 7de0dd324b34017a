// Every command the host serves, with the arguments it reads and the value it answers. The map is
// the interface's half of the host's command registry: a test compares its names with the ones the
// test bridge registers, so a command added, renamed or dropped on one side shows on the other.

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
   * code, or rejects with an "oauth_…" code and, for some, ":" and a detail.
   */
  oauth_loopback_listen: Command<{ expectedState: string; timeoutSecs: number }, string>;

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
  /** Removes the report copies written more than `days` days ago; answers how many. */
  report_photo_copies_prune: Command<{ days: number }, number>;

  /** Answers the database's path, the handle the other SQL commands take as `db`. */
  'plugin:sql|load': Command<{ db: string }, string>;
  /** Answers [rows affected, last insert id]. */
  'plugin:sql|execute': Command<{ db: string; query: string; values: unknown[] }, [number, number]>;
  'plugin:sql|select': Command<{ db: string; query: string; values: unknown[] }, unknown[]>;
  'plugin:sql|close': Command<{ db?: string }, boolean>;
  /** A consistent copy of the database under the local data folder; answers its path. */
  'plugin:sql|snapshot': Command<{ db: string; target: string }, string>;
  /** Writes the backup archive to `path` (a file the user chose); answers once it is complete. */
  'plugin:sql|export_backup': Command<{ db: string; path: string }, boolean>;
  /** Replaces the database and the photos with the archive's at `path`; rejects with "restore:…" refusals. */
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

  'plugin:opener|open_url': Command<{ url: string }, null>;
  'plugin:opener|open_path': Command<{ path: string }, null>;
  'plugin:opener|reveal_item_in_dir': Command<{ paths: string[] }, null>;

  'plugin:path|resolve_directory': Command<{ directory: DirectoryName }, string>;
  'plugin:path|join': Command<{ paths: string[] }, string>;
}

export type HostCommandName = keyof HostCommands;

// The names, held as a value so that a test can compare them with the host's list. The object
// type makes the compiler refuse a name missing here or one the map does not have.
const NAMES: Record<HostCommandName, true> = {
  keyring_set_ai_key: true,
  keyring_has_ai_key: true,
  keyring_clear_ai_key: true,
  keyring_set_smtp_password: true,
  keyring_has_smtp_password: true,
  keyring_clear_smtp_password: true,
  keyring_sync_device_key: true,
  smtp_test: true,
  send_report_email: true,
  ai_test_key: true,
  ai_analyze_material: true,
  ai_analyze_material_from_photo: true,
  ai_personalize_day: true,
  weather_service_urls: true,
  cloud_settings: true,
  oauth_loopback_listen: true,
  photo_thumbnail: true,
  photo_thumbnails_missing: true,
  report_picture: true,
  report_photo_copy: true,
  report_photo_copies_prune: true,
  'plugin:sql|load': true,
  'plugin:sql|execute': true,
  'plugin:sql|select': true,
  'plugin:sql|close': true,
  'plugin:sql|snapshot': true,
  'plugin:sql|export_backup': true,
  'plugin:sql|restore_backup': true,
  'plugin:sql|backup_progress': true,
  'plugin:fs|exists': true,
  'plugin:fs|mkdir': true,
  'plugin:fs|read_dir': true,
  'plugin:fs|read_file': true,
  'plugin:fs|read_text_file': true,
  'plugin:fs|write_file': true,
  'plugin:fs|remove': true,
  'plugin:fs|copy_file': true,
  'plugin:dialog|open': true,
  'plugin:dialog|save': true,
  'plugin:dialog|message': true,
  'plugin:opener|open_url': true,
  'plugin:opener|open_path': true,
  'plugin:opener|reveal_item_in_dir': true,
  'plugin:path|resolve_directory': true,
  'plugin:path|join': true,
};

export const HOST_COMMAND_NAMES: readonly HostCommandName[] = Object.keys(NAMES) as HostCommandName[];
