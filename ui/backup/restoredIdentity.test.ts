// A restored backup, made on another computer or on this one: this computer takes a new device id,
// the rows keep the sync ids the other devices know them by, and what the backup knows of this
// computer's own segments counts as read.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDb, getDb, getSettings, setSettings } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { restoreBackupZip, writeBackupZip } from './backup';
import { adoptRestoredDatabase, keepIdentityForRestore, syncIdDeLEnfant } from '../sync';
import {
  DEVICE_UUID_SETTINGS_KEY,
  enfantLocalIdDepuisSyncId,
  getDeviceUuid,
  _resetDeviceUuidCache,
  _resetPairingActiveCache,
} from '../sync/testing';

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
  for (const table of ['enfants', 'sync_operations', 'sync_row_state', 'cloud_credentials', 'cloud_journal_cursors']) await x(`DELETE FROM ${table}`);
  await x("DELETE FROM settings WHERE key LIKE 'sync.%' AND key <> $1", [DEVICE_UUID_SETTINGS_KEY]);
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

const setting = (key: string) => getSettings(key);

describe('a restored backup', { timeout: 120_000 }, () => {
  it("from another computer: this computer syncs under a new id, the other's rows keep the sync ids the others know", async () => {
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
    await setSettings('sync.journal.next_seq', '12');
    await setSettings('sync.known_peers', JSON.stringify([B]));
    await setSettings('sync.reseed_pending', '1');
    const archive = await backupFile();

    await becomeComputer(B, ['Zoé'], 9);
    await restoreBackupZip(archive);

    const mine = await getDeviceUuid();
    expect([A, B]).not.toContain(mine);
    expect(await setting(DEVICE_UUID_SETTINGS_KEY)).toBe(mine);
    expect(await q('SELECT device_uuid FROM cloud_credentials')).toEqual([{ device_uuid: mine }]);
    expect(await syncIdDeLEnfant(lea)).toBe(`${A}:${lea}`);
    expect(await syncIdDeLEnfant(noe)).toBe(`${B}:7`);
    expect(await enfantLocalIdDepuisSyncId(`${A}:${lea}`)).toBe(lea);
    // B's files in the folder are another device's from now on, cleared by this computer.
    expect(JSON.parse((await setting('sync.retired_device_ids')) ?? '[]')).toEqual([B]);
    // Numbering starts afresh; the devices present are met without sending the older library.
    for (const key of ['sync.journal.next_seq', 'sync.known_peers', 'sync.reseed_pending']) expect(await setting(key)).toBeNull();
    // The waiting change goes out once, nothing else was journaled.
    expect(await q('SELECT row_id FROM sync_operations')).toEqual([{ row_id: `${A}:${lea}` }]);
    // A child made now is this computer's, under its new id.
    const { lastInsertId } = await x("INSERT INTO enfants (prenom, date_creation) VALUES ('Ana', 'x')");
    expect(await syncIdDeLEnfant(lastInsertId)).toBe(`${mine}:${lastInsertId}`);
    expect(localStorage.getItem('mrbu.restore_identity')).toBeNull();
  });

  it('from this computer: a new id too, its own rows pinned, the segments the backup holds counted as read', async () => {
    await becomeComputer(B, ['Léa'], 1);
    const [{ id: lea }] = await q<{ id: number }>('SELECT id FROM enfants');
    await setSettings('sync.journal.next_seq', '3');
    const archive = await backupFile();
    await setSettings('sync.journal.next_seq', '9');
    await restoreBackupZip(archive);
    const mine = await getDeviceUuid();
    expect(mine).not.toBe(B);
    expect(await q("SELECT sync_id, local_id FROM sync_row_state WHERE table_name = 'enfants'")).toEqual([{ sync_id: `${B}:${lea}`, local_id: String(lea) }]);
    expect(await q('SELECT device_uuid, last_offset FROM cloud_journal_cursors ORDER BY device_uuid')).toEqual(
      [1, 2, 3].map((n) => ({ device_uuid: `journal-${B}.00000000000${n}.ndjson`, last_offset: 1 })),
    );
    expect(JSON.parse((await setting('sync.retired_device_ids')) ?? '[]')).toEqual([B]);
  });

  it('is finished by the next start when killed after its swap, and changes nothing when the swap never came', async () => {
    await becomeComputer(B, [], 4);
    await keepIdentityForRestore();
    // The swap put A's database in place; the process ended before the new id was taken.
    await becomeComputer(A, ['Léa'], 1);
    await adoptRestoredDatabase();
    const mine = await setting(DEVICE_UUID_SETTINGS_KEY);
    expect([A, B]).not.toContain(mine);
    // Nothing is left to do at the start after.
    await adoptRestoredDatabase();
    expect(await setting(DEVICE_UUID_SETTINGS_KEY)).toBe(mine);

    // A restore that failed before its swap leaves the database in place, and its id.
    await becomeComputer(B, ['Zoé'], 1);
    await keepIdentityForRestore();
    await adoptRestoredDatabase();
    expect(await setting(DEVICE_UUID_SETTINGS_KEY)).toBe(B);
    expect(await setting('sync.restore_replaced_mark')).toBeNull();
    expect(localStorage.getItem('mrbu.restore_identity')).toBeNull();
  });
});
