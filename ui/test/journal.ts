// Vitest helper: opens the write journal of the host under test as a cloud connection would, so
// that repository tests can read the operations their writes recorded.
import { getDb, setSettings } from '../db';
import { DEVICE_UUID_SETTINGS_KEY, _resetDeviceUuidCache, _resetPairingActiveCache } from '../sync/testing';

/** Empties the journal, gives this device its id and opens the journal's gate. */
export async function openJournal(device: string): Promise<void> {
  const db = await getDb();
  for (const table of ['sync_operations', 'sync_row_state', 'cloud_credentials']) await db.execute(`DELETE FROM ${table}`);
  await setSettings(DEVICE_UUID_SETTINGS_KEY, device);
  // A cloud connection opens the journal's gate.
  await db.execute(
    `INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at)
     VALUES ('dropbox', 'enc', $1, 'x', 'x')`,
    [device],
  );
  _resetPairingActiveCache();
  _resetDeviceUuidCache();
}

/** Closes the gate again. */
export async function closeJournal(): Promise<void> {
  await (await getDb()).execute('DELETE FROM cloud_credentials');
  _resetPairingActiveCache();
}
