// The device key, the stored connections and the sync runner, against the real host (its
// credential store included) and an in-memory cloud folder.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { checkpointDb, getDb, getSettings, setSettings } from '../db';
import { FakeCompanion } from '../test/fakeCompanion';
import { MemoryCloud } from '../test/memoryCloud';
import { withSyncTestHost } from '../test/syncHost';
import { listCloudConnections, loadCloudCredentials, saveCloudCredentials, type CloudConnection } from './cloud/cloudCredentials';
import { disconnectCloud, persistCloudConnection } from './cloudConnection';
import type { CloudCredentials } from './cloud/cloudProvider';
import { decryptWithDeviceKey, encryptWithDeviceKey, importDeviceKey, loadDeviceCryptoKey } from './cloud/deviceKey';
import { base64ToBytes, bytesToBase64 } from './journal/journalCipher';
import { getOrCreateJournalKeyBase64 } from './journal/journalKeys';
import { setSeedSources } from './journal/seeding';
import type { SyncProgress } from './syncEngine';
import { readyProvider, runSyncIfConnected, type SyncDeps } from './syncRunner';
import { getLastSyncAt } from './syncStatus';
import { _resetPairingActiveCache } from './journal/trackWrite';

const D = 'dddddddd-0000-4000-8000-000000000000';
const E = 'eeeeeeee-0000-4000-8000-000000000000';
const REFRESH = 'refresh-token-of-the-stand-in-5b1c9e';
const T = '2025-03-01T10:00:00.000Z';

/** A cloud folder whose token endpoint the test scripts. */
class ScriptedCloud extends MemoryCloud {
  refreshes: string[] = [];
  refreshAnswer: (refreshToken: string) => CloudCredentials = () => ({
    accessToken: 'fresh-access',
    refreshToken: '',
    expiresAt: new Date(Date.now() + 3_600_000).toISOString(),
  });
  override async refreshAccessToken(refreshToken: string): Promise<CloudCredentials> {
    this.refreshes.push(refreshToken);
    this.credentials = this.refreshAnswer(refreshToken);
    return this.credentials;
  }
}

const host = withSyncTestHost(D, ['cloud_credentials', 'enfants', 'sync_operations', 'sync_row_state', 'cloud_journal_cursors']);
let cloud: ScriptedCloud;
let storage: Map<string, string>;
let info: ReturnType<typeof vi.spyOn>;
const deps = (): SyncDeps => ({ buildProvider: (c) => readyProvider(c, cloud) });

beforeEach(async () => {
  const db = await getDb();
  await db.execute("DELETE FROM settings WHERE key LIKE 'sync.%' AND key <> 'sync.device_uuid'");
  _resetPairingActiveCache();
  cloud = new ScriptedCloud();
  storage = new Map();
  vi.stubGlobal('localStorage', {
    getItem: (k: string) => storage.get(k) ?? null,
    setItem: (k: string, v: string) => void storage.set(k, v),
    removeItem: (k: string) => void storage.delete(k),
  });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  info = vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setSeedSources({});
});

async function connect(credentials: Partial<CloudCredentials> = {}, provider = 'google-drive'): Promise<void> {
  const key = await loadDeviceCryptoKey();
  await saveCloudCredentials(key, {
    provider,
    deviceUuid: D,
    folderId: 'folder',
    credentials: { accessToken: 'access', refreshToken: REFRESH, expiresAt: '', ...credentials },
  });
}

async function stored(provider = 'google-drive'): Promise<CloudConnection> {
  return (await loadCloudCredentials(await loadDeviceCryptoKey(), provider))!;
}

const inSeconds = (s: number) => new Date(Date.now() + s * 1000).toISOString();

describe('device key and envelopes', () => {
  it('keeps one key in the credential store, never in the settings', async () => {
    const a = await loadDeviceCryptoKey();
    const b = await loadDeviceCryptoKey();
    expect(await decryptWithDeviceKey(b, await encryptWithDeviceKey(a, 'même clé'))).toBe('même clé');
    expect(await getSettings('sync.device_key')).toBeNull();
  });

  it('wraps a text in 28 bytes more than its UTF-8 form, with a fresh vector each time', async () => {
    const key = await loadDeviceCryptoKey();
    for (const text of ['', 'a', 'jeton ✓ 🙂']) {
      const envelope = await encryptWithDeviceKey(key, text);
      expect(base64ToBytes(envelope).length).toBe(new TextEncoder().encode(text).length + 28);
      expect(await decryptWithDeviceKey(key, envelope)).toBe(text);
    }
    expect(await encryptWithDeviceKey(key, 'x')).not.toBe(await encryptWithDeviceKey(key, 'x'));
  });

  it('refuses short, altered and foreign envelopes', async () => {
    const key = await loadDeviceCryptoKey();
    const other = await importDeviceKey(bytesToBase64(new Uint8Array(32).fill(7)));
    const bytes = base64ToBytes(await encryptWithDeviceKey(key, ''));
    const flipped = bytes.slice();
    flipped[27] ^= 1; // the tag's last byte
    await expect(decryptWithDeviceKey(key, bytesToBase64(bytes.subarray(0, 27)))).rejects.toThrow(
      '[device-key] payload chiffré trop court (IV + tag = 28 bytes mini)',
    );
    await expect(decryptWithDeviceKey(key, bytesToBase64(flipped))).rejects.toThrow();
    await expect(decryptWithDeviceKey(other, bytesToBase64(bytes))).rejects.toThrow();
  });
});

describe('stored connections', () => {
  it('stores tokens only in envelopes: the database file never holds the refresh token', async () => {
    await connect({ accessToken: '', expiresAt: '' });
    const row = (await (await getDb()).select<Record<string, unknown>>('SELECT * FROM cloud_credentials'))[0];
    expect(row.access_token_enc).toBeNull();
    expect(String(row.refresh_token_enc)).not.toContain(REFRESH);
    expect((await stored()).credentials).toEqual({ accessToken: '', refreshToken: REFRESH, expiresAt: '' });
    await checkpointDb();
    const file = readFileSync(join(host().configDir, 'mirabou.db'));
    expect(file.includes(Buffer.from(REFRESH))).toBe(false);
  });

  it('replaces a provider row keeping its creation time, and lists the newest first', async () => {
    await connect({}, 'google-drive');
    const first = await stored('google-drive');
    await new Promise((r) => setTimeout(r, 5));
    await connect({}, 'dropbox');
    expect((await listCloudConnections()).map((c) => c.provider)).toEqual(['dropbox', 'google-drive']);
    await new Promise((r) => setTimeout(r, 5));
    await connect({ accessToken: 'other' }, 'google-drive');
    const again = await stored('google-drive');
    expect(again.createdAt).toBe(first.createdAt);
    expect(again.updatedAt > first.updatedAt).toBe(true);
    expect(again.credentials.accessToken).toBe('other');
    expect(await listCloudConnections()).toEqual([
      { provider: 'google-drive', updatedAt: again.updatedAt, folderId: 'folder' },
      expect.objectContaining({ provider: 'dropbox' }),
    ]);
  });
});

describe('runSyncIfConnected', () => {
  it('does nothing without a connection', async () => {
    expect(await runSyncIfConnected(deps())).toEqual({ status: 'skipped' });
    expect(cloud.calls).toEqual([]);
    expect(await getLastSyncAt()).toBeNull();
  });

  // Expiry times are taken when each case runs: the margin is a matter of seconds.
  it.each([
    ['expires in 59 s', () => ({ expiresAt: inSeconds(59) }), true],
    ['expires in 61 s', () => ({ expiresAt: inSeconds(61) }), false],
    ['no access token', () => ({ accessToken: '' }), true],
    ['unreadable expiry', () => ({ expiresAt: 'bientôt' }), false],
    ['expired, no refresh token', () => ({ expiresAt: inSeconds(-10), refreshToken: '' }), false],
  ])('refreshes the token before the cycle when needed: %s', async (_label, credentials, refreshed) => {
    await connect(credentials());
    const before = await stored();
    await new Promise((r) => setTimeout(r, 5));
    const outcome = await runSyncIfConnected(deps());
    expect(outcome.status).toBe('done');
    expect(cloud.refreshes).toEqual(refreshed ? [REFRESH] : []);
    const after = await stored();
    expect(after.updatedAt !== before.updatedAt).toBe(refreshed);
    if (refreshed) {
      // The answer carried no refresh token: the stored one stays.
      expect(after.credentials).toMatchObject({ accessToken: 'fresh-access', refreshToken: REFRESH });
      expect(cloud.credentials?.refreshToken).toBe(REFRESH);
    } else {
      expect(after.credentials).toEqual(before.credentials);
    }
  });

  it('writes the time of the last sync only after a cycle without errors', async () => {
    await connect();
    await setSettings('sync.last_sync_at', T);
    cloud.fail('listFiles');
    const failed = await runSyncIfConnected(deps());
    expect(failed).toMatchObject({ status: 'failed', reconnectNeeded: false, result: { errorCount: 1 } });
    expect(await getLastSyncAt()).toBe(T);

    const done = await runSyncIfConnected(deps());
    expect(done).toMatchObject({ status: 'done', result: { errorCount: 0 } });
    expect((await getLastSyncAt())! > T).toBe(true);
  });

  it('asks for a new connection when the refresh is refused or the tokens no longer open', async () => {
    await connect({ accessToken: '' });
    cloud.refreshAnswer = () => {
      throw new Error('[google-drive] refresh KO : 400 {"error":"invalid_grant"}');
    };
    expect(await runSyncIfConnected(deps())).toEqual({ status: 'failed', result: null, reconnectNeeded: true });

    cloud.refreshAnswer = () => {
      throw new TypeError('fetch failed');
    };
    expect(await runSyncIfConnected(deps())).toEqual({ status: 'failed', result: null, reconnectNeeded: false });

    await (await getDb()).execute("UPDATE cloud_credentials SET refresh_token_enc = $1", [bytesToBase64(new Uint8Array(40))]);
    expect(await runSyncIfConnected(deps())).toEqual({ status: 'failed', result: null, reconnectNeeded: true });
    expect(cloud.calls).toEqual([]);
  });

  it('makes one cycle of two runs asked at once, and a new one afterwards', async () => {
    await connect();
    const [a, b] = [runSyncIfConnected(deps()), runSyncIfConnected(deps())];
    expect(await a).toBe(await b);
    expect(cloud.calls.filter((c) => c.startsWith('ensureSyncFolder'))).toHaveLength(1);
    await runSyncIfConnected(deps());
    expect(cloud.calls.filter((c) => c.startsWith('ensureSyncFolder'))).toHaveLength(2);
  });

  it('tells the operations sent and the files read as the cycle goes, to every caller', async () => {
    await connect();
    await getOrCreateJournalKeyBase64();
    const companion = new FakeCompanion(cloud, E, await getOrCreateJournalKeyBase64());
    for (let i = 1; i <= 3; i++) {
      await companion.writeSegment([companion.entry('enfants', `${E}:${i}`, 'insert', { id: i, prenom: `P${i}`, date_creation: T }, T)]);
    }
    await (await getDb()).execute(
      `INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at)
       VALUES ('enfants', '${D}:1', 'insert', '{"prenom":"a"}', $1, $1), ('enfants', '${D}:2', 'insert', '{"prenom":"b"}', $1, $1)`,
      [T],
    );
    const first: SyncProgress[] = [];
    const second: SyncProgress[] = [];
    const run = runSyncIfConnected(deps(), { onProgress: (p) => first.push(p) });
    void runSyncIfConnected(deps(), { onProgress: (p) => second.push(p) });
    expect(await run).toMatchObject({ status: 'done', result: { pushedCount: 2, pulledCount: 3 } });
    expect(first.at(-1)).toEqual({ pendingAtStart: 2, sent: 2, filesToRead: 3, filesRead: 3 });
    expect(first.map((p) => p.filesRead)).toEqual(expect.arrayContaining([1, 2, 3]));
    expect(second.at(-1)).toEqual(first.at(-1));
  });
});

describe('connecting and disconnecting', () => {
  it('connects once: journaling starts, the library is queued the first time only', async () => {
    await (await getDb()).execute("INSERT INTO enfants (prenom, date_creation) VALUES ('Léa', $1)", [T]);
    const connection = { provider: 'google-drive', folderId: 'folder', credentials: { accessToken: 'a', refreshToken: 'r', expiresAt: '' } };
    await persistCloudConnection(connection);
    expect(storage.has('mrbu.paired_at')).toBe(true);
    const queued = async () => (await (await getDb()).select<{ n: number }>('SELECT count(*) AS n FROM sync_operations'))[0].n;
    expect(await queued()).toBeGreaterThan(0);
    const count = await queued();
    await disconnectCloud('google-drive', deps());
    await persistCloudConnection(connection);
    expect(await queued()).toBe(count);
  });

  it('waits for the cycle under way, then deletes only this device\'s files, the keys and the flags', async () => {
    await connect();
    await getOrCreateJournalKeyBase64();
    await setSettings('sync.last_sync_at', T);
    await setSettings('sync.encryption_incomplete', '1');
    storage.set('mrbu.paired_at', T);
    storage.set('mrbu.paired_desktop_uuid', E);
    const companion = new FakeCompanion(cloud, E, null);
    await companion.writeRaw(`journal-${E}.000000000001.ndjson`, new Uint8Array([1]));
    await (await getDb()).execute(
      `INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at)
       VALUES ('enfants', '${D}:1', 'insert', '{"prenom":"a"}', $1, $1)`,
      [T],
    );
    // The cycle's upload is held until the disconnection has been asked for.
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const write = cloud.writeFile.bind(cloud);
    cloud.writeFile = async (...args) => {
      await held;
      return write(...args);
    };
    const cycle = runSyncIfConnected(deps());
    await vi.waitFor(() => expect(cloud.calls.some((c) => c.startsWith('listFiles'))).toBe(true), { timeout: 10_000 });
    const disconnected = disconnectCloud('google-drive', deps());
    const late = runSyncIfConnected(deps());
    release();
    await disconnected;
    expect((await cycle).status).toBe('done');
    expect(await late).toEqual({ status: 'skipped' });

    expect(cloud.names()).toEqual([`journal-${E}.000000000001.ndjson`]);
    expect(await listCloudConnections()).toEqual([]);
    for (const key of ['sync.journal_key', 'sync.last_sync_at', 'sync.encryption_incomplete']) {
      expect(await getSettings(key)).toBeNull();
    }
    expect(await getSettings('sync.device_uuid')).toBe(D);
    expect([...storage.keys()]).toEqual([]);
    expect(info.mock.calls.map(String)).toContain('[sync] unpairing: 2 cloud file(s) of this device removed');
  });
});
