// Vitest helper: the host lifecycle shared by the sync tests. One host for the test file, this
// device's id stored once, and each test starting with the file's own tables empty.
import { afterAll, beforeAll, beforeEach } from 'vitest';
import { closeDb, getDb, setSettings } from '../db';
import { DEVICE_UUID_SETTINGS_KEY, _resetDeviceUuidCache } from '../sync/testing';
import { startTestHost, type TestHost } from './hostBridge';

/** Registers the hooks; the returned function gives the running host once the file has started. */
export function withSyncTestHost(device: string, tables: readonly string[]): () => TestHost {
  let host: TestHost | undefined;
  beforeAll(async () => {
    host = await startTestHost();
    await setSettings(DEVICE_UUID_SETTINGS_KEY, device);
  });
  afterAll(async () => {
    await closeDb();
    await host?.stop();
  });
  beforeEach(async () => {
    const db = await getDb();
    for (const table of tables) await db.execute(`DELETE FROM ${table}`);
    _resetDeviceUuidCache();
  });
  return () => {
    if (!host) throw new Error('the test host has not started');
    return host;
  };
}
