// A backup made on computer A and restored on computer B: B keeps its own device id, A's rows keep
// the sync ids the other devices know them by, and B's next rows never reuse an id of its own.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDb, getDb, getSettings, setSettings } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { restoreBackupZip, writeBackupZip } from './backup';
import {
  DEVICE_UUID_SETTINGS_KEY,
  adoptRestoredDatabase,
  enfantLocalIdDepuisSyncId,
  getDeviceUuid,
  keepIdentityForRestore,
  syncIdDeLEnfant,
  _resetDeviceUuidCache,
  _resetPairingActiveCache,
} from '../sync';

const A = 'aaaaaaaa-0000-4000-8000-000000000000';
const B = 'bbbbbbbb-0000-4000-8000-000000000000';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});

beforeEach(() => {
  const stored = new Map<string, string>();
  vi.stubGlobal('localStorage', {
    getItem: (k: string) => stored.get(k) ?? null,
    setItem: (k: string, v: string) => void stored.set(k, v),
    removeItem: (k: string) => void stored.delete(k),
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  _resetDeviceUuidCache();
  _resetPairingActiveCache();
});

/** A backup of this computer's data, written where the user keeps files; answers its path. */
async function backupFile(): Promise<string> {
  const folder = join(host.home, 'Documents');
  mkdirSync(folder, { recursive: true });
  await writeBackupZip(join(folder, 'backup.zip'));
  return join(folder, 'backup.zip');
}

const q = async <T = Record<string, unknown>>(sql: string, values: unknown[] = []) => (await getDb()).select<T>(sql, values);
const x = async (sql: string, values: unknown[] = []) => (await getDb()).execute(sql, values);

// A computer's database: its id, `children` children (the highest id ever handed out is `lastId`).
async function becomeComputer(id: string, children: string[], lastId: number) {
  for (const table of ['enfants', 'sync_operations', 'sync_row_state', 'cloud_credentials']) await x(`DELETE FROM ${table}`);
  await setSettings(DEVICE_UUID_SETTINGS_KEY, id);
  _resetDeviceUuidCache();
  for (const prenom of children) await x("INSERT INTO enfants (prenom, date_creation) VALUES ($1, 'x')", [prenom]);
  await x("UPDATE sqlite_sequence SET seq = $1 WHERE name = 'enfants'", [lastId]);
  await x(
    `INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at)
     VALUES ('dropbox', 'enc', $1, 'x', 'x')`,
    [id],
  );
}

describe('a backup restored on another computer', { timeout: 120_000 }, () => {
  it('takes this computer id and keeps every row under the sync id the others know', async () => {
    // On A: Léa was made there, Noé came from B (B's row 7), one change waits to be pushed.
    await becomeComputer(A, ['Léa', 'Noé'], 2);
    const [lea, noe] = (await q<{ id: number }>('SELECT id FROM enfants ORDER BY id')).map((r) => r.id);
    await x(
      "INSERT INTO sync_row_state (table_name, sync_id, local_id, row_updated_at, deleted, writer_uuid) VALUES ('enfants', $1, $2, '2026-01-01T00:00:00.000Z', 0, $3)",
      [`${B}:7`, String(noe), B],
    );
    await x(
      "INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at) VALUES ('enfants', $1, 'update', '{}', 'x', 'x')",
      [`${A}:${lea}`],
    );
    const archive = await backupFile();

    // B had handed out ids up to 9 before the restore.
    await becomeComputer(B, ['Zoé'], 9);
    await restoreBackupZip(archive);

    expect(await getSettings(DEVICE_UUID_SETTINGS_KEY)).toBe(B);
    expect(await getDeviceUuid()).toBe(B);
    expect(await q('SELECT device_uuid FROM cloud_credentials')).toEqual([{ device_uuid: B }]);
    expect(await syncIdDeLEnfant(lea)).toBe(`${A}:${lea}`);
    expect(await syncIdDeLEnfant(noe)).toBe(`${B}:7`);
    expect(await enfantLocalIdDepuisSyncId(`${B}:7`)).toBe(noe);
    expect(await enfantLocalIdDepuisSyncId(`${A}:${lea}`)).toBe(lea);
    // The waiting change goes out once, nothing else was journaled.
    expect(await q('SELECT row_id FROM sync_operations')).toEqual([{ row_id: `${A}:${lea}` }]);
    // B's next child does not take an id B used before.
    const { lastInsertId } = await x("INSERT INTO enfants (prenom, date_creation) VALUES ('Ana', 'x')");
    expect(lastInsertId).toBe(10);
    expect(localStorage.getItem('mrbu.restore_identity')).toBeNull();
  });

  it('changes nothing when the backup was made on this computer', async () => {
    await becomeComputer(B, ['Léa'], 1);
    const archive = await backupFile();
    await restoreBackupZip(archive);
    expect(await getSettings(DEVICE_UUID_SETTINGS_KEY)).toBe(B);
    expect(await q('SELECT count(*) AS n FROM sync_row_state')).toEqual([{ n: 0 }]);
  });

  it('is finished by the next start when the restore was killed after its swap', async () => {
    await becomeComputer(B, [], 4);
    await keepIdentityForRestore();
    // The swap put A's database in place; the process ended before taking the id back.
    await becomeComputer(A, ['Léa'], 1);
    await adoptRestoredDatabase();
    expect(await getSettings(DEVICE_UUID_SETTINGS_KEY)).toBe(B);
    expect(await q("SELECT seq FROM sqlite_sequence WHERE name = 'enfants'")).toEqual([{ seq: 4 }]);
    // Nothing is left to do at the start after.
    await setSettings(DEVICE_UUID_SETTINGS_KEY, A);
    await adoptRestoredDatabase();
    expect(await getSettings(DEVICE_UUID_SETTINGS_KEY)).toBe(A);
  });
});
