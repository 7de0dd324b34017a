// The backup archive, written and read by the host: the page names the file, shows how far the
// host has gone, and turns its refusals into the user's texts. The archive itself never passes
// through the page, however large it is.
import { hostErrorKind, invoke, saveDialog, type HostErrorKind } from '../host';
import { DATABASE_ADDRESS, closeDb } from '../db';
import { BACKUP_DEFAULT_PREFIX, BACKUP_FILTER, BackupRefusal, defaultBackupName } from './backupArchive';
import { adoptRestoredDatabase, forgetIdentityForRestore, keepIdentityForRestore } from '../sync';

/** A step of a long backup or restore, for a progress line. */
export type BackupProgress =
  | { step: 'database' | 'writing' | 'reading' | 'checking' }
  | { step: 'photos'; done: number; total: number };
export type ProgressListener = (progress: BackupProgress) => void;

/** How often the page asks the host how far a backup or restore has gone. */
const PROGRESS_POLL_MS = 150;

// Kinds of host failure that refuse an archive, and the reason each one is shown as. A write
// refuses only what the restore would find too large; a restore refuses for every row.
const RESTORE_REFUSALS: Partial<Record<HostErrorKind, BackupRefusal['reason']>> = {
  not_backup: 'not_backup',
  no_database: 'no_database',
  newer_version: 'newer_version',
  damaged: 'damaged',
  too_large: 'too_large',
  disk_full: 'no_space',
};
const WRITE_REFUSALS: Partial<Record<HostErrorKind, BackupRefusal['reason']>> = { too_large: 'too_large' };

/** A consistent copy of the database under "<local data>/<target>"; answers its path. */
export function snapshotDatabase(target: string): Promise<string> {
  return invoke('plugin:sql|snapshot', { db: DATABASE_ADDRESS, target });
}

function toProgress(state: { step: string; done: number; total: number }): BackupProgress {
  if (state.step === 'photos') return { step: 'photos', done: state.done, total: state.total };
  return { step: state.step as Exclude<BackupProgress['step'], 'photos'> };
}

/** Waits for the host's work, telling the listener how far it has gone meanwhile. */
async function followProgress<T>(work: Promise<T>, onProgress?: ProgressListener): Promise<T> {
  if (!onProgress) return work;
  let settled = false;
  const poll = async () => {
    while (!settled) {
      await new Promise((resolve) => setTimeout(resolve, PROGRESS_POLL_MS));
      // A progress line is only a courtesy: a failed question is asked again at the next turn.
      const state = await invoke('plugin:sql|backup_progress', {}).catch(() => null);
      if (!settled && state) onProgress(toProgress(state));
    }
  };
  void poll();
  try {
    return await work;
  } finally {
    settled = true;
  }
}

/** The refusal a host failure stands for in `refusals`, if it is one. */
function hostRefusal(error: unknown, refusals: Partial<Record<HostErrorKind, BackupRefusal['reason']>>): BackupRefusal | undefined {
  const kind = hostErrorKind(error);
  const reason = kind ? refusals[kind] : undefined;
  return reason ? new BackupRefusal(reason) : undefined;
}

/**
 * Writes the archive of every piece of data to `path` (replacing what is there, once complete).
 * What the restore would refuse is refused here, with the same BackupRefusal, before anything is
 * written.
 */
export async function writeBackupZip(path: string, onProgress?: ProgressListener): Promise<void> {
  onProgress?.({ step: 'database' });
  try {
    await followProgress(invoke('plugin:sql|export_backup', { db: DATABASE_ADDRESS, path }), onProgress);
  } catch (error) {
    throw hostRefusal(error, WRITE_REFUSALS) ?? error;
  }
}

/** Asks where to save, then has the host write the archive there. False when the user cancelled. */
export async function exportBackupZip(
  prefix: string = BACKUP_DEFAULT_PREFIX,
  onProgress?: ProgressListener,
): Promise<boolean> {
  const path = await saveDialog({ defaultPath: defaultBackupName(prefix), filters: [BACKUP_FILTER] });
  if (!path) return false;
  await writeBackupZip(path, onProgress);
  return true;
}

/**
 * Replaces the database and the photos with those of the archive at `path`. The host checks and
 * unpacks the archive, validates the database, then swaps it in, or leaves the previous data in
 * place. Refusals are thrown as BackupRefusal.
 */
export async function restoreBackupZip(path: string, onProgress?: ProgressListener): Promise<void> {
  onProgress?.({ step: 'reading' });
  await keepIdentityForRestore();
  await closeDb();
  try {
    await followProgress(invoke('plugin:sql|restore_backup', { db: DATABASE_ADDRESS, path }), onProgress);
  } catch (error) {
    const refusal = hostRefusal(error, RESTORE_REFUSALS);
    // A refusal leaves this computer's database in place. After any other failure the next
    // start looks again (it changes nothing when the database is still this computer's own).
    if (refusal) forgetIdentityForRestore();
    throw refusal ?? error;
  }
  // The restored database is in place and open from here on: what it needs before the interface
  // reloads on it runs here.
  await adoptRestoredDatabase();
}
