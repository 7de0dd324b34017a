// The daily copy of the database: at most one a day, taken as a snapshot (never a raw copy of a
// file being written), the three newest kept. Silent for the user; failures go to the console.
// The same folder holds the copy of the database a restore replaced ("avant-restauration-…"),
// kept until the rotation of a later day.
import { exists, join, mkdir, readDir, remove, resolveDirectory } from '../host';
import { BACKUP_DATABASE_ENTRY, localDate } from './backupArchive';
import { snapshotDatabase } from './backup';

export type AutoBackupResult =
  | { kind: 'done'; path: string }
  | { kind: 'skipped'; reason: 'no-source' | 'already-today' | 'error' };

const BACKUPS_FOLDER = 'backups';
const NAME_PREFIX = 'mirabou-backup-';
const NAME_SUFFIX = '.db';
const REPLACED_PREFIX = 'avant-restauration-';
export const AUTO_BACKUPS_KEPT = 3;

/** "YYYYMMDD-HHMM" in local time. */
export function autoBackupStamp(now: Date): string {
  const time = [now.getHours(), now.getMinutes()].map((n) => String(n).padStart(2, '0')).join('');
  return `${localDate(now).replaceAll('-', '')}-${time}`;
}

/** The eight-digit date of a daily copy's name, or null for any other name. */
export function autoBackupDatePart(name: string): string | null {
  if (!name.startsWith(NAME_PREFIX) || !name.endsWith(NAME_SUFFIX)) return null;
  const middle = name.slice(NAME_PREFIX.length, name.length - NAME_SUFFIX.length);
  const dash = middle.indexOf('-');
  return dash < 0 ? null : middle.slice(0, dash);
}

/** The eight-digit date of the copy a restore kept of the database it replaced, or null. */
export function replacedCopyDatePart(name: string): string | null {
  if (!name.startsWith(REPLACED_PREFIX) || !name.endsWith(NAME_SUFFIX)) return null;
  const date = name.slice(REPLACED_PREFIX.length, REPLACED_PREFIX.length + 8);
  return /^\d{8}$/.test(date) ? date : null;
}

export async function runAutoBackup(now: () => Date = () => new Date()): Promise<AutoBackupResult> {
  try {
    const source = await join(await resolveDirectory('appData'), BACKUP_DATABASE_ENTRY);
    if (!(await exists(source))) return { kind: 'skipped', reason: 'no-source' };
    const folder = await join(await resolveDirectory('appLocalData'), BACKUPS_FOLDER);
    await mkdir(folder, { recursive: true });
    const today = autoBackupStamp(now()).slice(0, 8);
    const entries = await readDir(folder);
    if (entries.some((e) => e.isFile && autoBackupDatePart(e.name) === today)) {
      return { kind: 'skipped', reason: 'already-today' };
    }
    const path = await snapshotDatabase(`${BACKUPS_FOLDER}/${NAME_PREFIX}${autoBackupStamp(now())}${NAME_SUFFIX}`);
    // Only once a good copy exists are older ones removed.
    await pruneAutoBackups(folder, today);
    return { kind: 'done', path };
  } catch (error) {
    console.warn('[backup-auto] failed:', error);
    return { kind: 'skipped', reason: 'error' };
  }
}

/**
 * Keeps the three newest daily copies and, given the day of the rotation (eight digits), removes
 * the copies restores kept on earlier days; other files of the folder are never touched.
 */
export async function pruneAutoBackups(folder: string, today?: string): Promise<void> {
  const entries = await readDir(folder);
  const copies = entries
    .map((entry) => ({ entry, date: entry.isFile ? autoBackupDatePart(entry.name) : null }))
    .filter((c): c is { entry: (typeof c)['entry']; date: string } => c.date !== null);
  // Array.prototype.sort is stable: copies of one day keep the listing's order.
  copies.sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
  const replaced = entries.filter((entry) => {
    const date = entry.isFile ? replacedCopyDatePart(entry.name) : null;
    return today !== undefined && date !== null && date < today;
  });
  for (const entry of [...copies.slice(AUTO_BACKUPS_KEPT).map((c) => c.entry), ...replaced]) {
    try {
      await remove(await join(folder, entry.name));
    } catch (error) {
      console.warn("[backup-auto] couldn't remove old backup:", entry.name, error);
    }
  }
}

/**
 * The folder of the daily copies and the copies of the database it holds, those restores kept
 * included (full paths, newest first by name).
 */
export async function listAutoBackups(): Promise<{ folder: string; copies: string[] }> {
  const folder = await join(await resolveDirectory('appLocalData'), BACKUPS_FOLDER);
  if (!(await exists(folder))) return { folder, copies: [] };
  const names = (await readDir(folder))
    .filter((e) => e.isFile && (autoBackupDatePart(e.name) !== null || replacedCopyDatePart(e.name) !== null))
    .map((e) => e.name);
  names.sort().reverse();
  return { folder, copies: await Promise.all(names.map((name) => join(folder, name))) };
}
