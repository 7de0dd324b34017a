// The backup archive as the page knows it: its default name, the dialog's filter, and the reasons
// the host refuses an archive for. The host writes and reads the archive itself.
export const BACKUP_DATABASE_ENTRY = 'mirabou.db';
export const BACKUP_DEFAULT_PREFIX = 'mira-bou';
export const BACKUP_FILTER = { name: 'archive zip', extensions: ['zip'] };

/** Why an archive is refused; each reason has its text in the dictionaries. */
export type BackupRefusalReason =
  | 'not_backup'
  | 'no_database'
  | 'newer_version'
  | 'damaged'
  | 'too_large'
  | 'no_space';

export class BackupRefusal extends Error {
  constructor(
    readonly reason: BackupRefusalReason,
    detail?: string,
  ) {
    super(detail ? `${reason}: ${detail}` : reason);
    this.name = 'BackupRefusal';
  }
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** "YYYY-MM-DD" of the local calendar date. */
export function localDate(date: Date): string {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function defaultBackupName(prefix: string = BACKUP_DEFAULT_PREFIX, now: Date = new Date()): string {
  return `${prefix}-${localDate(now)}.zip`;
}
