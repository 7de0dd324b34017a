// The sync page's store against the real host and an in-memory cloud folder.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb, setSettings } from '../db';
import { MemoryCloud } from '../test/memoryCloud';
import { withSyncTestHost } from '../test/syncHost';
import { persistCloudConnection } from './cloudConnection';
import { registerCloudProvider } from './cloud/cloudProviders';
import { holdSegment } from './journal/heldSegments';
import { getOrCreateJournalKeyBase64 } from './journal/journalKeys';
import { useSyncStore } from './syncStore';
import { runSyncIfConnected } from './syncRunner';
import { _resetPairingActiveCache } from './journal/trackWrite';

const D = 'dddddddd-0000-4000-8000-000000000000';
const T = '2025-03-01T10:00:00.000Z';

withSyncTestHost(D, ['cloud_credentials', 'enfants', 'sync_operations', 'sync_row_state', 'sync_conflicts', 'sync_held_segments']);
let cloud: MemoryCloud;
const store = () => useSyncStore.getState();
const cycles = () => cloud.calls.filter((c) => c.startsWith('ensureSyncFolder')).length;

beforeAll(() => {
  registerCloudProvider('google-drive', () => cloud);
  registerCloudProvider('dropbox', () => cloud);
});
beforeEach(async () => {
  const db = await getDb();
  await db.execute("DELETE FROM settings WHERE key LIKE 'sync.%' AND key <> 'sync.device_uuid'");
  _resetPairingActiveCache();
  useSyncStore.setState(useSyncStore.getInitialState());
  cloud = new MemoryCloud();
  const storage = new Map<string, string>();
  vi.stubGlobal('localStorage', {
    getItem: (k: string) => storage.get(k) ?? null,
    setItem: (k: string, v: string) => void storage.set(k, v),
    removeItem: (k: string) => void storage.delete(k),
  });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const connect = (provider: string, folderId: string) =>
  persistCloudConnection({ provider, folderId, credentials: { accessToken: 'a', refreshToken: 'r', expiresAt: '' } });

describe('useSyncStore', () => {
  it('shows the newest of two connections, the pending count and the open conflicts', async () => {
    await store().refresh();
    expect(store()).toMatchObject({ loaded: true, connected: false, provider: null, folderId: null, pendingOps: 0 });

    await connect('dropbox', '');
    await new Promise((r) => setTimeout(r, 5));
    await connect('google-drive', 'folder-1');
    await (await getDb()).execute(
      `INSERT INTO sync_conflicts (table_name, row_id, local_payload_json, remote_payload_json, local_updated_at, remote_updated_at, detected_at)
       VALUES ('ratings', 'x#2025-03-01#s1', '{}', '{}', $1, $1, $1)`,
      [T],
    );
    await (await getDb()).execute(
      `INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at)
       VALUES ('enfants', '${D}:9', 'insert', '{}', $1, $1)`,
      [T],
    );
    await store().refresh();
    expect(store()).toMatchObject({ connected: true, provider: 'google-drive', folderId: 'folder-1', pendingOps: 1, error: null });
    expect(store().conflicts.map((c) => c.tableName)).toEqual(['ratings']);
  });

  it('runs one cycle for two quick clicks, and shows it done', async () => {
    await connect('google-drive', 'folder');
    await getOrCreateJournalKeyBase64();
    const clicks = [store().syncNow(), store().syncNow()];
    expect(store().syncing).toBe(true);
    await Promise.all(clicks);
    expect(cycles()).toBe(1);
    expect(store()).toMatchObject({ syncing: false, failure: null, error: null, pendingOps: 0, progress: null });
    expect(store().lastSyncAt).not.toBeNull();
  });

  it('waits for the cycle the boot started instead of reporting nothing', async () => {
    await connect('google-drive', 'folder');
    const boot = runSyncIfConnected();
    await store().syncNow();
    expect((await boot).status).toBe('done');
    expect(cycles()).toBe(1);
    expect(store().lastSyncAt).not.toBeNull();
  });

  it('tells a failed cycle apart, leaving the date of the last sync', async () => {
    await connect('google-drive', 'folder');
    await setSettings('sync.last_sync_at', T);
    cloud.fail('listFiles');
    await store().syncNow();
    expect(store()).toMatchObject({ failure: 'sync_failed', error: null, lastSyncAt: T });
    await store().syncNow();
    expect(store().failure).toBeNull();
  });

  it('re-sends the library, then forgets the connection on disconnection', async () => {
    await (await getDb()).execute("INSERT INTO enfants (prenom, date_creation) VALUES ('Léa', $1)", [T]);
    await connect('google-drive', 'folder');
    await getOrCreateJournalKeyBase64();
    await store().syncNow();
    const sentBefore = cloud.names().filter((n) => n.startsWith('journal-')).length;
    await store().resendLibrary();
    expect(cloud.names().filter((n) => n.startsWith('journal-')).length).toBe(sentBefore + 1);
    expect(store().pendingOps).toBe(0);

    await store().disconnect();
    expect(store()).toMatchObject({ connected: false, provider: null, lastSyncAt: null });
    expect(cloud.names()).toEqual([]);
  });

  it('tells the files of another device set aside as refused or corrupt, and discards them', async () => {
    await connect('google-drive', 'folder');
    const file = (seq: number) => ({ name: `journal-e.${String(seq).padStart(12, '0')}.ndjson`, deviceUuid: 'e', seq });
    await holdSegment(file(1), new Uint8Array([1, 2, 3]), 'refused');
    await holdSegment(file(2), new Uint8Array([4]), 'corrupt');
    await holdSegment(file(3), new Uint8Array([5]), 'no_key');
    await store().refresh();
    expect(store().unreadableFiles).toBe(2);
    await store().discardUnreadable();
    expect(store().unreadableFiles).toBe(0);
    expect(await (await getDb()).select('SELECT name FROM sync_held_segments')).toEqual([{ name: file(3).name }]);
  });
});
