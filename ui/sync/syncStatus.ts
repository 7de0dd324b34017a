// What the sync page reads of the sync's state in the settings.
import { getSettings } from '../db';
import { ENCRYPTION_INCOMPLETE_SETTINGS_KEY } from './syncSettingsKeys';

/** ISO time at which the last cycle ended without any error. */
export const LAST_SYNC_AT_KEY = 'sync.last_sync_at';

export async function getLastSyncAt(): Promise<string | null> {
  const value = await getSettings(LAST_SYNC_AT_KEY);
  return value ? value : null;
}

export async function isEncryptionIncomplete(): Promise<boolean> {
  return (await getSettings(ENCRYPTION_INCOMPLETE_SETTINGS_KEY)) === '1';
}
