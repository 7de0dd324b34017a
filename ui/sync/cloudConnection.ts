// Making a cloud connection this device's, and forgetting it again.
import { dropKeptAsideUnlessSyncing } from './journal/keptAside';
import { deleteSettings } from '../db';
import { deleteCloudCredentials, saveCloudCredentials } from './cloud/cloudCredentials';
import type { CloudCredentials } from './cloud/cloudProvider';
import type { NewCloudConnection } from './cloud/cloudSignIn';
import { getDeviceUuid } from './journal/deviceIdentity';
import { loadDeviceCryptoKey } from './cloud/deviceKey';
import { stopCloudCycle } from './cloud/cloudRequest';
import { clearJournalKey } from './journal/journalKeys';
import { parseCursorsFileName, parseJournalFileName, sanitizeDeviceId } from './journal/journalNames';
import { describeSeed, seedExistingRowsForSync } from './journal/seeding';
import { ENCRYPTION_INCOMPLETE_SETTINGS_KEY } from './syncSettingsKeys';
import { defaultSyncDeps, loadNewestConnection, withoutSync, type SyncDeps } from './syncRunner';
import { LAST_SYNC_AT_KEY } from './syncStatus';
import { PAIRED_AT_LS_KEY, _resetPairingActiveCache } from './journal/trackWrite';

/** Written by the companion application only; removed with the connection. */
export const PAIRED_DESKTOP_UUID_LS_KEY = 'mrbu.paired_desktop_uuid';

function localStore(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The companion's own web build signs in its own way; this program only runs inside the host. */
export const WEB_SIGN_IN_ABSENT = '[sync] connexion au cloud possible uniquement depuis l\'application de bureau';

/**
 * Signs in to the provider ("dropbox", or Google Drive for any other id) and finds its sync
 * folder; stores nothing. The sign-in code is loaded the first time it is needed.
 */
export async function connectCloudProvider(provider: string, desktop: boolean): Promise<NewCloudConnection> {
  if (!desktop) throw new Error(WEB_SIGN_IN_ABSENT);
  const signIn = await import('./cloud/cloudSignIn');
  return provider === 'dropbox' ? signIn.connectDropboxDesktop() : signIn.connectGoogleDriveDesktop();
}

/**
 * Stores a new connection (replacing the provider's previous one) and starts journaling; the
 * library is queued the first time only. A store that refuses the device key fails the
 * connection and nothing is stored.
 */
export async function persistCloudConnection(connection: {
  provider: string;
  credentials: CloudCredentials;
  folderId: string;
}): Promise<void> {
  const key = await loadDeviceCryptoKey();
  const deviceUuid = await getDeviceUuid();
  await saveCloudCredentials(key, { ...connection, deviceUuid });
  localStore()?.setItem(PAIRED_AT_LS_KEY, new Date().toISOString());
  _resetPairingActiveCache();
  try {
    const seeded = await seedExistingRowsForSync(false);
    if (!seeded.skipped) console.info(`[sync] seeding: ${describeSeed(seeded)} queued`);
  } catch (error) {
    console.warn('[sync] first seeding failed (best effort, ignored):', error);
  }
}

/** Deletes this device's own files from the provider's folder; answers how many. Never fails. */
export async function purgeOwnCloudArtifacts(provider: string, deps: SyncDeps = defaultSyncDeps): Promise<number> {
  let count = 0;
  try {
    const connection = await loadNewestConnection(provider);
    if (!connection) return 0;
    const me = sanitizeDeviceId(await getDeviceUuid());
    const cloud = await deps.buildProvider(connection);
    const folderId = await cloud.ensureSyncFolder();
    for (const file of await cloud.listFiles(folderId)) {
      const owner = parseCursorsFileName(file.name) ?? parseJournalFileName(file.name)?.deviceUuid;
      if (owner !== me) continue;
      try {
        await cloud.deleteFile(file.id);
        count += 1;
      } catch (error) {
        console.warn('[sync] unpairing: deleting a cloud file failed (ignored):', file.name, error);
      }
    }
  } catch (error) {
    console.warn('[sync] unpairing: clearing the cloud folder failed (ignored, best effort):', error);
  }
  return count;
}

/**
 * Forgets the provider's connection after removing this device's files from its folder. A
 * cycle under way ends first: its requests are stopped, so that a stalled one is not waited
 * for. Only the deletion of the stored connection can fail it; the other
 * devices' files, this device's id and its sync bookkeeping stay.
 */
export function disconnectCloud(provider: string, deps: SyncDeps = defaultSyncDeps): Promise<void> {
  stopCloudCycle('[sync] cycle interrompu : déconnexion demandée');
  return withoutSync(async () => {
    const purged = await purgeOwnCloudArtifacts(provider, deps);
    if (purged > 0) console.info(`[sync] unpairing: ${purged} cloud file(s) of this device removed`);
    await deleteCloudCredentials(provider);
    try {
      await dropKeptAsideUnlessSyncing();
    } catch (error) {
      console.warn('[sync] clearing the copies kept aside failed (best effort, ignored):', error);
    }
    try {
      await clearJournalKey();
    } catch (error) {
      console.warn('[sync] clearing the journal key failed (best effort, ignored):', error);
    }
    try {
      await deleteSettings(ENCRYPTION_INCOMPLETE_SETTINGS_KEY);
      await deleteSettings(LAST_SYNC_AT_KEY);
    } catch (error) {
      console.warn('[sync] clearing the sync state failed (best effort, ignored):', error);
    }
    localStore()?.removeItem(PAIRED_AT_LS_KEY);
    localStore()?.removeItem(PAIRED_DESKTOP_UUID_LS_KEY);
    _resetPairingActiveCache();
  });
}
