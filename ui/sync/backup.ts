// The backup archive: build it from a consistent snapshot of the database and the photos folder,
// write it where the user chooses, and restore one through the host's staged, validated swap.
// fflate is loaded on first use only.
import { exists, invoke, join, mkdir, readDir, readFile, remove, resolveDirectory, saveDialog, writeFile } from '../host';
import { DATABASE_ADDRESS, closeDb } from '../db';
import {
  BACKUP_DATABASE_ENTRY,
  BACKUP_DEFAULT_PREFIX,
  BACKUP_FILTER,
  BACKUP_MANIFEST_ENTRY,
  BackupRefusal,
  backupManifest,
  defaultBackupName,
  inflateEntry,
  planRestore,
  readZipEntries,
} from './backupArchive';
import { adoptRestoredDatabase, forgetIdentityForRestore, keepIdentityForRestore } from './restoredIdentity';

/** A step of a long backup or restore, for a progress line. */
export type BackupProgress =
  | { step: 'database' | 'compressing' | 'writing' | 'reading' | 'checking' }
  | { step: 'photos'; done: number; total: number };
export type ProgressListener = (progress: BackupProgress) => void;

const PHOTOS_FOLDER = 'photos';
/** Filled by the interface, then taken over by the host's restore. */
const STAGING_FOLDER = 'restore-staging';

const loadFflate = () => import('fflate');

// Host refusals of a staged backup, and the reason each one is shown as.
const HOST_REFUSALS: Record<string, BackupRefusal['reason']> = {
  'restore:not-a-backup': 'not_backup',
  'restore:newer-version': 'newer_version',
  'restore:damaged': 'damaged',
};

/** A consistent copy of the database under "<local data>/<target>"; answers its path. */
export function snapshotDatabase(target: string): Promise<string> {
  return invoke('plugin:sql|snapshot', { db: DATABASE_ADDRESS, target });
}

async function databaseExists(): Promise<boolean> {
  return exists(await join(await resolveDirectory('appData'), BACKUP_DATABASE_ENTRY));
}

async function readDatabaseSnapshot(): Promise<Uint8Array | null> {
  if (!(await databaseExists())) return null;
  const path = await snapshotDatabase(`tmp/export-${crypto.randomUUID()}.db`);
  try {
    return await readFile(path);
  } finally {
    await remove(path).catch((e: unknown) => console.warn('[backup] could not remove the snapshot:', e));
  }
}

async function readPhotos(onProgress?: ProgressListener): Promise<Record<string, Uint8Array>> {
  const folder = await join(await resolveDirectory('appLocalData'), PHOTOS_FOLDER);
  const photos: Record<string, Uint8Array> = {};
  if (!(await exists(folder))) return photos;
  const files = (await readDir(folder)).filter((e) => e.isFile);
  for (let i = 0; i < files.length; i++) {
    onProgress?.({ step: 'photos', done: i, total: files.length });
    photos[files[i].name] = await readFile(await join(folder, files[i].name));
  }
  onProgress?.({ step: 'photos', done: files.length, total: files.length });
  return photos;
}

/** The archive's bytes: "mirabou.db", "photos/" and its files, then "manifest.json". */
export async function buildBackupZip(onProgress?: ProgressListener): Promise<Uint8Array> {
  onProgress?.({ step: 'database' });
  const database = await readDatabaseSnapshot();
  const photos = await readPhotos(onProgress);
  onProgress?.({ step: 'compressing' });
  const { zipSync, strToU8 } = await loadFflate();
  // fflate writes entries in key order; a nested object becomes a folder entry and its files.
  const entries: Record<string, Uint8Array | Record<string, Uint8Array>> = {};
  if (database) entries[BACKUP_DATABASE_ENTRY] = database;
  if (Object.keys(photos).length > 0) entries[PHOTOS_FOLDER] = photos;
  entries[BACKUP_MANIFEST_ENTRY] = strToU8(backupManifest());
  return zipSync(entries, { level: 6 });
}

/** Asks where to save, then writes the archive there. False when the user cancelled. */
export async function exportBackupZip(
  prefix: string = BACKUP_DEFAULT_PREFIX,
  onProgress?: ProgressListener,
): Promise<boolean> {
  const path = await saveDialog({ defaultPath: defaultBackupName(prefix), filters: [BACKUP_FILTER] });
  if (!path) return false;
  const bytes = await buildBackupZip(onProgress);
  onProgress?.({ step: 'writing' });
  await writeFile(path, bytes);
  return true;
}

async function stageArchive(bytes: Uint8Array, staging: string, onProgress?: ProgressListener): Promise<void> {
  const entries = readZipEntries(bytes);
  const plan = planRestore(entries);
  if (plan.skipped.length > 0) console.warn(`[restore] ${plan.skipped.length} entries skipped:`, plan.skipped);
  const { inflateSync } = await loadFflate();
  if (await exists(staging)) await remove(staging, { recursive: true });
  const photosFolder = await join(staging, PHOTOS_FOLDER);
  await mkdir(photosFolder, { recursive: true });
  await writeFile(await join(staging, BACKUP_DATABASE_ENTRY), inflateEntry(bytes, plan.database, inflateSync));
  for (let i = 0; i < plan.photos.length; i++) {
    onProgress?.({ step: 'photos', done: i, total: plan.photos.length });
    const { entry, name } = plan.photos[i];
    await writeFile(await join(photosFolder, name), inflateEntry(bytes, entry, inflateSync));
  }
  onProgress?.({ step: 'photos', done: plan.photos.length, total: plan.photos.length });
}

/**
 * Replaces the database and the photos with the archive's. The archive is checked and unpacked
 * into a staging folder first; the host then validates the staged database and swaps it in, or
 * puts the previous data back. Refusals are thrown as BackupRefusal.
 */
export async function restoreBackupZip(bytes: Uint8Array, onProgress?: ProgressListener): Promise<void> {
  onProgress?.({ step: 'reading' });
  const staging = await join(await resolveDirectory('appLocalData'), STAGING_FOLDER);
  try {
    await stageArchive(bytes, staging, onProgress);
  } catch (error) {
    await remove(staging, { recursive: true }).catch(() => undefined);
    throw error;
  }
  onProgress?.({ step: 'checking' });
  await keepIdentityForRestore();
  await closeDb();
  try {
    await invoke('plugin:sql|restore', { db: DATABASE_ADDRESS });
  } catch (error) {
    const reason = typeof error === 'string' ? HOST_REFUSALS[error] : undefined;
    // A refusal leaves this computer's database in place. After any other failure the next
    // start looks again (it changes nothing when the database is still this computer's own).
    if (reason) forgetIdentityForRestore();
    throw reason ? new BackupRefusal(reason) : error;
  }
  await adoptRestoredDatabase();
}
