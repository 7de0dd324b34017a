// The sync cycle against the real host, an in-memory cloud folder and a fake companion device.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDb, getDb, getSettings, setSettings, unjournaled, withTransaction } from '../db';
import { FakeCompanion } from '../test/fakeCompanion';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { MemoryCloud } from '../test/memoryCloud';
import { DEVICE_UUID_SETTINGS_KEY, _resetDeviceUuidCache } from './journal/deviceIdentity';
import { decryptSegment } from './journal/journalCipher';
import { decodeJournalEntries, type JournalEntry } from './journal/journalCodec';
import { getOrCreateJournalKeyBase64, loadJournalKeyring, type JournalKeyring } from './journal/journalKeys';
import { bytesToBase64, importJournalKey } from './journal/journalCipher';
import { ConflictSettledElsewhereError, resolveSyncConflict } from './journal/conflictResolution';
import { RepoMergeHandler } from './journal/repoMerge';
import { upsertRowState } from './journal/rowState';
import { SyncEngine, _resetTriedLaterFormats } from './syncEngine';
import { CloudAnswerTooLargeError } from './cloud/cloudRequest';
import { HELD_TOTAL_MAX_CHARS, countUnreadableSegments, discardUnreadableSegments } from './journal/heldSegments';
import { NAME_MAX_CHARS, TEXT_MAX_CHARS } from './journal/mergeFields';
import { HEAVY_TEST_MS } from '../test/heavyTest';

const D = 'dddddddd-0000-4000-8000-000000000000';
const E = 'eeeeeeee-0000-4000-8000-000000000000';
const F = 'ffffffff-0000-4000-8000-000000000000';
const T1 = '2025-03-01T10:00:00.000Z';
const T2 = '2025-03-02T10:00:00.000Z';
const seg = (device: string, n: number) => `journal-${device}.${String(n).padStart(12, '0')}.ndjson`;

let host: TestHost;
let keyBase64: string;
let keyring: JournalKeyring;
let cloud: MemoryCloud;
let warn: ReturnType<typeof vi.spyOn>;

beforeAll(async () => {
  host = await startTestHost();
  await setSettings(DEVICE_UUID_SETTINGS_KEY, D);
  keyBase64 = await getOrCreateJournalKeyBase64();
  keyring = (await loadJournalKeyring())!;
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});
beforeEach(async () => {
  const db = await getDb();
  for (const t of ['ratings', 'comptes_rendus_jour', 'photos_moment', 'enfants', 'materiel', 'planning', 'sync_row_state',
    'sync_operations', 'sync_conflicts', 'cloud_journal_cursors', 'sync_deferred_entries', 'sync_held_segments', 'cloud_credentials']) {
    await db.execute(`DELETE FROM ${t}`);
  }
  await db.execute("DELETE FROM settings WHERE key LIKE 'sync.%' AND key NOT IN ('sync.device_uuid', 'sync.journal_key')");
  _resetDeviceUuidCache();
  cloud = new MemoryCloud();
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const engine = (ring: JournalKeyring | null = keyring, c: MemoryCloud = cloud) =>
  new SyncEngine({ cloud: c, thisDeviceUuid: D, merger: new RepoMergeHandler(D), keyring: ring });
const companion = (id = E, key: string | null = keyBase64) => new FakeCompanion(cloud, id, key);

async function rows(sql: string, values: unknown[] = []) {
  return (await getDb()).select(sql, values);
}

/** `count` pending operations of children named "n1".. in one statement. */
async function addPending(count: number) {
  await (await getDb()).execute(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1)
     INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at)
     SELECT 'enfants', '${D}:' || i, 'insert', '{"prenom":"n' || i || '"}', $2, $2 FROM n`,
    [count, T1],
  );
}

async function readSegment(name: string) {
  return decodeJournalEntries(await decryptSegment(keyring.current, cloud.bytesOf(name)!)).entries;
}

const child = (c: FakeCompanion, n: number, prenom: string, at = T1) =>
  c.entry('enfants', `${c.deviceUuid}:${n}`, 'insert', { id: n, prenom, date_creation: at }, at);

const warned = (text: string) => warn.mock.calls.some((c: unknown[]) => c.map(String).join(' ').includes(text));

describe('push', () => {
  it('sends nothing when nothing is pending', async () => {
    const result = await engine().syncOnce();
    expect(result).toMatchObject({ pushedCount: 0, errorCount: 0 });
    expect(cloud.names()).toEqual([`cursors-${D}.json`]);
    expect(await getSettings('sync.journal.next_seq')).toBeNull();
  });

  it('sends 1500 pending operations in one cycle, lowest ids first, enciphered, 1000 at most per segment', async () => {
    await addPending(1500);
    expect(await engine().syncOnce()).toMatchObject({ pushedCount: 1500, errorCount: 0 });
    const first = await readSegment(seg(D, 1));
    const second = await readSegment(seg(D, 2));
    expect([first.length, second.length]).toEqual([1000, 500]);
    expect(first[0].payload).toEqual({ prenom: 'n1' });
    expect(second[499].payload).toEqual({ prenom: 'n1500' });
    expect(await getSettings('sync.journal.next_seq')).toBe('2');
    expect(await rows('SELECT count(*) AS n FROM sync_operations WHERE synced_at IS NULL')).toEqual([{ n: 0 }]);
  });

  it.each([
    ['5', [8, 9], 10],
    ['abc', [], 1],
    ['0', [], 1],
    ['12', [3], 13],
  ])('numbers from the stored %j and listed own segments %j: %i', async (stored, listed, expected) => {
    await setSettings('sync.journal.next_seq', stored);
    for (const n of listed) cloud.put(seg(D, n), new Uint8Array([1]));
    await addPending(1);
    await engine().syncOnce();
    expect(cloud.names()).toContain(seg(D, expected));
    expect(await getSettings('sync.journal.next_seq')).toBe(String(expected));
  });

  it('never sends plain text: without a usable key the push fails and the pull still runs', async () => {
    await addPending(2);
    const c = companion(E, null);
    await c.writeSegment([child(c, 1, 'Zoé')], 'plain');
    const result = await engine(null).syncOnce();
    expect(result).toMatchObject({ pushedCount: 0, pulledCount: 1, errorCount: 1 });
    expect(warned('[sync-engine] push failed: Error: clé de journal inutilisable')).toBe(true);
    expect(cloud.names().filter((n) => n.startsWith(`journal-${D}`))).toEqual([]);
    expect(await rows('SELECT prenom FROM enfants')).toEqual([{ prenom: 'Zoé' }]);
  });

  it('does not reuse a number after a half-recorded push, even when the next listing fails', async () => {
    await addPending(3);
    const db = await getDb();
    await db.execute("CREATE TEMP TRIGGER fail_mark BEFORE UPDATE ON sync_operations BEGIN SELECT RAISE(ABORT, 'panne simulée'); END");
    expect(await engine().syncOnce()).toMatchObject({ pushedCount: 0, errorCount: 1 });
    await db.execute('DROP TRIGGER fail_mark');
    expect(cloud.names()).toContain(seg(D, 1));

    cloud.fail('listFiles');
    const blind = await engine().syncOnce();
    expect(blind).toMatchObject({ pushedCount: 0, errorCount: 2 });
    expect(cloud.names()).not.toContain(seg(D, 2));
    expect(cloud.names()).toContain(`cursors-${D}.json`);

    expect(await engine().syncOnce()).toMatchObject({ pushedCount: 3, errorCount: 0 });
    expect((await readSegment(seg(D, 2))).length).toBe(3);
    expect((await readSegment(seg(D, 1))).length).toBe(3);
  });
});

describe('pull', () => {
  it('reads other devices in order, legacy first, and never reads a consumed segment again', async () => {
    const e = companion(E);
    const f = companion(F);
    await f.writeSegment([child(f, 1, 'Fanny')]);
    await e.appendLegacy([child(e, 1, 'Eve')]);
    await e.writeSegment([e.entry('enfants', `${E}:1`, 'update', { nom: 'Un' }, T2)]);
    await e.writeSegment([e.entry('enfants', `${E}:1`, 'update', { nom: 'Deux' }, '2025-03-03T00:00:00Z')], 'MBJ1');
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 4, conflictsCount: 0, errorCount: 0 });
    const reads = cloud.calls.filter((c) => c.startsWith('readFile journal'));
    expect(reads).toEqual([`readFile journal-${E}.ndjson`, `readFile ${seg(E, 1)}`, `readFile ${seg(E, 2)}`, `readFile ${seg(F, 1)}`]);
    expect(await rows('SELECT prenom, nom FROM enfants ORDER BY prenom')).toEqual([
      { prenom: 'Eve', nom: 'Deux' }, { prenom: 'Fanny', nom: null },
    ]);
    cloud.calls.length = 0;
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 0 });
    expect(cloud.calls.filter((c) => c.startsWith('readFile journal'))).toEqual([]);
    expect(await getSettings('sync.encryption_incomplete')).toBeNull();
  });

  it('reads a growing legacy journal up to its last complete line', async () => {
    const e = companion(E);
    const half = new TextEncoder().encode('{"table":"enfants","row_id":"x","op":"ins');
    const lines = new TextEncoder().encode(
      `\uFEFF${JSON.stringify({ id: 1, table: 'enfants', row_id: `${E}:1`, op: 'insert', row_updated_at: T1, payload: { prenom: 'A' } })}\nnot json\n`,
    );
    await e.appendLegacy(lines);
    await e.appendLegacy(half);
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 1 });
    expect(await rows('SELECT last_offset FROM cloud_journal_cursors')).toEqual([{ last_offset: lines.length }]);
    await e.appendLegacy(new TextEncoder().encode(`ert","row_updated_at":"${T1}","payload":{"prenom":"B"}}\n`));
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 1 });
    expect(await rows('SELECT prenom FROM enfants ORDER BY prenom')).toEqual([{ prenom: 'A' }, { prenom: 'B' }]);
  });

  it('sets the flag for undecipherable or plain data and clears it on a good segment', async () => {
    const stranger = companion(E, bytesToBase64(new Uint8Array(32).fill(9)));
    const name = await stranger.writeSegment([child(stranger, 1, 'Secret')]);
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 0, errorCount: 0 });
    expect(warned(`enciphered segment ${name} without a matching key`)).toBe(true);
    expect(await getSettings('sync.encryption_incomplete')).toBe('1');
    expect(await rows('SELECT count(*) AS n FROM cloud_journal_cursors')).toEqual([{ n: 0 }]);

    // Gone from the folder, the segment is still tried from the copy held here.
    cloud.remove(name);
    await engine().syncOnce();
    expect(await getSettings('sync.encryption_incomplete')).toBe('1');
    await (await getDb()).execute('DELETE FROM sync_held_segments');

    // A plain segment before the key has reached any other device is applied, and flagged.
    const unshared = { ...keyring, shared: false };
    const f = companion(F);
    await f.writeSegment([child(f, 1, 'Plain')], 'plain');
    await engine(unshared).syncOnce();
    expect(await getSettings('sync.encryption_incomplete')).toBe('1');
    await f.writeSegment([child(f, 2, 'Chiffré')]);
    await engine(unshared).syncOnce();
    expect(await getSettings('sync.encryption_incomplete')).toBeNull();
    expect(await rows('SELECT prenom FROM enfants ORDER BY prenom')).toEqual([{ prenom: 'Chiffré' }, { prenom: 'Plain' }]);
    // No fresh file: the flag stays as it is.
    await setSettings('sync.encryption_incomplete', '1');
    await engine(unshared).syncOnce();
    expect(await getSettings('sync.encryption_incomplete')).toBe('1');
  });

  it('skips an entry the database refuses and applies the others of the file', async () => {
    const e = companion(E);
    await e.writeSegment([
      child(e, 1, 'Avant'),
      e.entry('planning', '2025-03-03', 'update', { date: '2025-03-03', plages: [] }, T1),
      child(e, 2, 'Après'),
    ]);
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 2, errorCount: 0 });
    expect(await rows('SELECT prenom FROM enfants ORDER BY id')).toEqual([{ prenom: 'Avant' }, { prenom: 'Après' }]);
    expect(await rows('SELECT count(*) AS n FROM planning')).toEqual([{ n: 0 }]);
    expect(warned('[repo-merge] planning/2025-03-03 refused by the database')).toBe(true);
    expect(await rows('SELECT count(*) AS n FROM cloud_journal_cursors')).toEqual([{ n: 1 }]);
  });

  it('rolls back the file that fails, keeps the files before it, and leaves the later ones for the next cycle', async () => {
    const e = companion(E);
    for (const prenom of ['Un', 'Deux', 'Trois', 'Quatre', 'Cinq']) await e.writeSegment([child(e, prenom.length * 10 + prenom.charCodeAt(0), prenom)]);
    const db = await getDb();
    await db.execute(
      "CREATE TEMP TRIGGER fail_trois BEFORE INSERT ON enfants WHEN NEW.prenom = 'Trois' BEGIN SELECT RAISE(ABORT, 'panne simulée'); END",
    );
    // A page write while the failing file's transaction runs waits for it and survives its rollback.
    const pageWrite = (async () => {
      await new Promise((r) => setTimeout(r, 5));
      await db.execute("INSERT INTO materiel (nom, date_creation) VALUES ('écrit par la page', $1)", [T1]);
    })();
    const result = await engine().syncOnce();
    await pageWrite;
    await db.execute('DROP TRIGGER fail_trois');
    expect(result).toMatchObject({ pulledCount: 0, conflictsCount: 0, errorCount: 1 });
    expect(await rows('SELECT prenom FROM enfants ORDER BY prenom')).toEqual([{ prenom: 'Deux' }, { prenom: 'Un' }]);
    expect((await rows('SELECT device_uuid FROM cloud_journal_cursors ORDER BY 1')).map((r) => r.device_uuid)).toEqual([seg(E, 1), seg(E, 2)]);
    expect(await rows('SELECT nom FROM materiel')).toEqual([{ nom: 'écrit par la page' }]);
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 3, errorCount: 0 });
  });

  it('records a losing remote change as a conflict with its operation, and leaves the local row', async () => {
    await (await getDb()).execute("INSERT INTO enfants (id, prenom, date_creation) VALUES (7, 'Local', $1)", [T1]);
    await (await getDb()).execute(
      "INSERT INTO sync_row_state (table_name, sync_id, local_id, row_updated_at, deleted) VALUES ('enfants', $1, '7', $2, 0)",
      [`${D}:7`, T2],
    );
    const e = companion(E);
    await e.writeSegment([e.entry('enfants', `${D}:7`, 'delete', {}, T1), e.entry('enfants', `${D}:7`, 'update', { nom: 'x' }, T2)]);
    // E sorts after D: at equal times E's change wins here.
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 2, conflictsCount: 1 });
    expect(await rows('SELECT remote_op, local_updated_at, remote_updated_at FROM sync_conflicts')).toEqual([
      { remote_op: 'delete', local_updated_at: T2, remote_updated_at: T1 },
    ]);
    expect(await rows('SELECT prenom, nom FROM enfants')).toEqual([{ prenom: 'Local', nom: 'x' }]);
  });

  it('weighs a same-instant change against the device that wrote the version held here', async () => {
    // C sorts before this device, E and F after it.
    const c = companion('cccccccc-0000-4000-8000-000000000000');
    const [e, f] = [companion(E), companion(F)];
    // One device's two writes of the same millisecond: the second is its later write, not a conflict.
    await c.writeSegment([child(c, 1, 'Chloé'), c.entry('enfants', `${c.deviceUuid}:1`, 'update', { nom: 'Martin' }, T1)]);
    // F's version arrives first; E's of the same instant then loses against F, as it does on F.
    await f.writeSegment([child(f, 1, 'Fanny'), f.entry('enfants', `${F}:1`, 'update', { nom: 'F' }, T2)]);
    await engine().syncOnce();
    await e.writeSegment([e.entry('enfants', `${F}:1`, 'update', { nom: 'E' }, T2)]);
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 1, conflictsCount: 1 });
    expect(await rows('SELECT prenom, nom FROM enfants ORDER BY prenom')).toEqual([
      { prenom: 'Chloé', nom: 'Martin' },
      { prenom: 'Fanny', nom: 'F' },
    ]);
    expect(await rows('SELECT row_id, remote_payload_json FROM sync_conflicts')).toEqual([
      { row_id: `${F}:1`, remote_payload_json: '{"nom":"E"}' },
    ]);
  });

  it('holds back entries whose child has not arrived, applies them once it has, drops them once it is deleted', async () => {
    const e = companion(E);
    const f = companion(F);
    // E's rating and photo name F's child; E's files are read first.
    await e.writeSegment([
      e.entry('ratings', `${F}:1#2025-03-03#2`, 'update', { value: 'LOVED', activite_id: 'A', created_at: T1 }, T1),
      e.entry('ratings', `${F}:2#2025-03-03#2`, 'update', { value: 'OK', activite_id: 'A', created_at: T1 }, T1),
    ]);
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 0 });
    expect(await rows('SELECT count(*) AS n FROM sync_deferred_entries')).toEqual([{ n: 2 }]);
    await f.writeSegment([child(f, 1, 'Fanny'), f.entry('enfants', `${F}:2`, 'delete', {}, T2)]);
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 3 });
    expect(await rows('SELECT value FROM ratings')).toEqual([{ value: 'LOVED' }]);
    expect(await rows('SELECT count(*) AS n FROM sync_deferred_entries')).toEqual([{ n: 0 }]);
  });

  it('sends a child kept against a companion\'s deletion whole and later than it, and the companion takes it back', async () => {
    // The companion's clock runs an hour behind: its deletion is older than the edit made here.
    const g = new FakeCompanion(cloud, '99999999-0000-4000-8000-000000000000', keyBase64, -3_600_000);
    const edited = new Date().toISOString();
    await (await getDb()).execute("INSERT INTO enfants (id, prenom, nom, date_creation) VALUES (7, 'Léa', 'Martin', $1)", [T1]);
    await upsertRowState({ tableName: 'enfants', syncId: `${D}:7`, localId: '7', rowUpdatedAt: edited, deleted: false });
    await g.writeSegment([g.entry('enfants', `${D}:7`, 'delete', {}, g.now())]);
    expect(await engine().syncOnce()).toMatchObject({ conflictsCount: 1 });
    const [{ id }] = await rows('SELECT id FROM sync_conflicts');
    await resolveSyncConflict(id as number, 'local');
    await engine().syncOnce();
    await g.sync();
    expect(g.row('enfants', `${D}:7`)).toMatchObject({ prenom: 'Léa', nom: 'Martin' });
  });

  it('keeps one open card per row, none for a held version or a settlement, and closes it when a later version arrives', async () => {
    const T3 = '2025-03-03T10:00:00.000Z';
    await (await getDb()).execute("INSERT INTO enfants (id, prenom, nom, date_creation) VALUES (7, 'Léa', 'Martin', $1)", [T1]);
    await upsertRowState({ tableName: 'enfants', syncId: `${D}:7`, localId: '7', rowUpdatedAt: T2, deleted: false });
    const [e, f] = [companion(E), companion(F)];
    const edit = (c: FakeCompanion, payload: object, at: string) => c.entry('enfants', `${D}:7`, 'update', payload, at);
    await e.writeSegment([edit(e, { nom: 'x' }, T1), edit(e, { nom: 'y' }, '2025-03-01T11:00:00.000Z')]);
    // Older, but the same values as held here; and another device's settlement older than the version held.
    await f.writeSegment([edit(f, { prenom: 'Léa', nom: 'Martin' }, T1), edit(f, { nom: 'z', arbitrage: true }, T1)]);
    await engine().syncOnce();
    const open = () => rows('SELECT id, remote_payload_json FROM sync_conflicts WHERE resolved_at IS NULL');
    expect(await open()).toEqual([{ id: expect.any(Number), remote_payload_json: '{"nom":"y"}' }]);
    const [{ id }] = await open();

    await f.writeSegment([edit(f, { nom: 'Dupont', arbitrage: true }, T3)]);
    await engine().syncOnce();
    expect(await open()).toEqual([]);
    expect(await rows('SELECT resolution FROM sync_conflicts')).toEqual([{ resolution: null }]);
    await expect(resolveSyncConflict(id as number, 'local')).rejects.toBeInstanceOf(ConflictSettledElsewhereError);
    expect(await rows('SELECT nom FROM enfants')).toEqual([{ nom: 'Dupont' }]);
  });

  it('keeps, as this device\'s version, the one the card shows even when the row changed here since', async () => {
    await (await getDb()).execute("INSERT INTO enfants (id, prenom, allergies, date_creation) VALUES (7, 'Léa', 'arachide', $1)", [T1]);
    await upsertRowState({ tableName: 'enfants', syncId: `${D}:7`, localId: '7', rowUpdatedAt: T2, deleted: false });
    const e = companion(E);
    await e.writeSegment([e.entry('enfants', `${D}:7`, 'update', { allergies: 'lait' }, T1)]);
    await engine().syncOnce();
    const [{ id }] = await rows('SELECT id FROM sync_conflicts');
    // Changed here after the card was recorded.
    await (await getDb()).execute("UPDATE enfants SET allergies = 'oeuf' WHERE id = 7");
    await upsertRowState({ tableName: 'enfants', syncId: `${D}:7`, localId: '7', rowUpdatedAt: '2025-03-03T10:00:00.000Z', deleted: false });
    await resolveSyncConflict(id as number, 'local');
    expect(await rows('SELECT allergies FROM enfants')).toEqual([{ allergies: 'arachide' }]);
    const [op] = await rows("SELECT payload_json FROM sync_operations WHERE table_name = 'enfants'");
    expect(JSON.parse(String(op.payload_json))).toMatchObject({ allergies: 'arachide', arbitrage: true });
  });

  it('holds a phone rating for a child deleted here until the deletion is settled, and applies it once the child is kept', async () => {
    const T3 = '2025-03-03T10:00:00.000Z';
    // A copy of a deleted child is kept only while a connection is stored.
    await (await getDb()).execute(
      "INSERT OR REPLACE INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at) VALUES ('dropbox', 'enc', $1, 'c', 'u')",
      [D],
    );
    await (await getDb()).execute("INSERT INTO enfants (id, prenom, date_creation) VALUES (7, 'Léa', $1)", [T1]);
    await (await getDb()).execute('DELETE FROM enfants WHERE id = 7');
    await upsertRowState({ tableName: 'enfants', syncId: `${D}:7`, localId: '7', rowUpdatedAt: T2, deleted: true });
    const e = companion(E);
    await e.writeSegment([
      e.entry('enfants', `${D}:7`, 'update', { nom: 'Martin' }, T3),
      e.entry('ratings', `${D}:7#2025-03-03#2`, 'update', { value: 'LOVED', activite_id: 'A', created_at: T3 }, T3),
    ]);
    await engine().syncOnce();
    await engine().syncOnce();
    expect(await rows('SELECT count(*) AS n FROM sync_deferred_entries')).toEqual([{ n: 1 }]);
    const [{ id }] = await rows('SELECT id FROM sync_conflicts');
    await resolveSyncConflict(id as number, 'remote');
    await engine().syncOnce();
    expect(await rows('SELECT e.prenom, e.nom, r.value FROM ratings r JOIN enfants e ON e.id = r.enfant_id')).toEqual([
      { prenom: 'Léa', nom: 'Martin', value: 'LOVED' },
    ]);
    expect(await rows('SELECT count(*) AS n FROM sync_deferred_entries')).toEqual([{ n: 0 }]);
    // The devices that took the deletion dropped the rating with the child, its writer too: it
    // goes out again, as following the settlement, just after its own time.
    const resent = await rows("SELECT row_id, row_updated_at, payload_json FROM sync_operations WHERE table_name = 'ratings'");
    expect(resent).toEqual([{ row_id: `${D}:7#2025-03-03#2`, row_updated_at: '2025-03-03T10:00:00.001Z', payload_json: expect.any(String) }]);
    expect(JSON.parse(String(resent[0].payload_json))).toMatchObject({ enfant_sync_id: `${D}:7`, value: 'LOVED', arbitrage: true });
  });

  it('skips a peer file above 64 MiB unread and unconsumed', async () => {
    const result = await engine().pullAll([{ id: 'big', name: seg(E, 1), size: 64 * 1024 * 1024 + 1, modifiedAt: T1 }]);
    expect(result).toMatchObject({ pulledCount: 0, sawFreshSegment: false });
    expect(warned(`file ${seg(E, 1)} too large`)).toBe(true);
    expect(await rows('SELECT count(*) AS n FROM cloud_journal_cursors')).toEqual([{ n: 0 }]);
  });

  it('ignores names it does not know and never applies its own files or manifests', async () => {
    const e = companion(E);
    await e.writeRaw(`journal-${E}.0000000000000001.ndjson`, new TextEncoder().encode(`${JSON.stringify({ table: 'enfants', row_id: `${E}:1`, op: 'insert', row_updated_at: T1, payload: { prenom: 'X' } })}\n`));
    cloud.put(seg(D, 1), new TextEncoder().encode(`${JSON.stringify({ table: 'enfants', row_id: `${D}:1`, op: 'insert', row_updated_at: T1, payload: { prenom: 'Moi' } })}\n`));
    await e.sync();
    expect(await engine().syncOnce()).toMatchObject({ pulledCount: 0, errorCount: 0 });
    expect(await rows('SELECT count(*) AS n FROM enfants')).toEqual([{ n: 0 }]);
  });
});

describe('maintenance', () => {
  it('records the devices first seen without asking, and asks for a re-send when a new one appears', async () => {
    const e = companion(E);
    await e.writeSegment([child(e, 1, 'A')]);
    await engine().syncOnce();
    expect(await getSettings('sync.known_peers')).toBe(JSON.stringify([E]));
    expect(await getSettings('sync.reseed_pending')).toBeNull();
    await companion(F).sync();
    await engine().syncOnce();
    expect(await getSettings('sync.known_peers')).toBe(JSON.stringify([E, F]));
    expect(await getSettings('sync.reseed_pending')).toBe('1');
  });

  it('acknowledges consumed segments and keeps the acknowledgement once the peer deleted them', async () => {
    const e = companion(E);
    for (let i = 1; i <= 3; i++) await e.writeSegment([child(e, i, `E${i}`)]);
    await engine().syncOnce();
    const manifest = () => JSON.parse(new TextDecoder().decode(cloud.bytesOf(`cursors-${D}.json`)!));
    expect(manifest().acked).toEqual({ [E]: 3 });
    await e.sync(); // deletes its segments 1 to 3
    expect(cloud.names().filter((n) => n.startsWith(`journal-${E}`))).toEqual([]);
    await e.writeSegment([child(e, 4, 'E4')]);
    await engine().syncOnce();
    expect(await rows('SELECT device_uuid FROM cloud_journal_cursors')).toEqual([{ device_uuid: seg(E, 4) }]);
    expect(manifest().acked).toEqual({ [E]: 4 });
  });

  it('keeps the folder bounded over many rounds', async () => {
    const e = companion(E);
    for (let round = 1; round <= 12; round++) {
      await addPending(1);
      await (await getDb()).execute("UPDATE sync_operations SET row_id = row_id || $1 WHERE synced_at IS NULL", [`-${round}`]);
      await e.writeSegment([child(e, round, `E${round}`, `2025-03-${String(round).padStart(2, '0')}T00:00:00.000Z`)]);
      expect(await engine().syncOnce()).toMatchObject({ errorCount: 0 });
      await e.sync();
      expect(cloud.names().length).toBeLessThanOrEqual(4);
    }
    expect(await rows('SELECT count(*) AS n FROM enfants')).toEqual([{ n: 12 }]);
    // Its own twelve children and the desktop's twelve.
    expect(e.rows.get('enfants')?.size).toBe(24);
  });

  it('deletes own segments only up to the lowest acknowledgement of every peer', async () => {
    for (let n = 1; n <= 6; n++) cloud.put(seg(D, n), new Uint8Array([1]));
    const manifest = (device: string, acked: number) =>
      cloud.put(`cursors-${device}.json`, new TextEncoder().encode(JSON.stringify({ version: 1, deviceUuid: device, acked: { [D]: acked } })));
    manifest(E, 7);
    manifest(F, 4);
    await setSettings('sync.journal.next_seq', '6');
    await engine().syncOnce();
    expect(cloud.names().filter((n) => n.startsWith(`journal-${D}`))).toEqual([seg(D, 5), seg(D, 6)]);
    cloud.put(`journal-cccccccc.ndjson`, new Uint8Array(0));
    manifest(F, 6);
    await engine().syncOnce();
    expect(cloud.names().filter((n) => n.startsWith(`journal-${D}`))).toEqual([seg(D, 5), seg(D, 6)]);
  });

  it('purges pushed operations after 30 days and never pending ones', async () => {
    const db = await getDb();
    const old = new Date(Date.now() - 31 * 24 * 3600 * 1000).toISOString();
    await db.execute(
      `INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at, synced_at)
       VALUES ('enfants', 'a', 'insert', '{}', $1, $1, $1), ('enfants', 'b', 'insert', '{}', $1, $1, NULL)`,
      [old],
    );
    await engine(null).syncOnce();
    expect(await rows('SELECT row_id FROM sync_operations')).toEqual([{ row_id: 'b' }]);
  });
});

describe('segments this device cannot read yet', () => {
  const manifestAcks = () => JSON.parse(new TextDecoder().decode(cloud.bytesOf(`cursors-${D}.json`)!)).acked as Record<string, number>;
  const held = () => rows('SELECT name FROM sync_held_segments ORDER BY name');

  it('keeps an unknown key whole and acknowledged, remembers a later format by name, and reads both once it can', async () => {
    const strangerKey = bytesToBase64(new Uint8Array(32).fill(9));
    // A segment of one child as device E writes it under `key`.
    const sealed = async (key: string, n: number, prenom: string) => {
      const own = new MemoryCloud();
      const e = new FakeCompanion(own, E, key);
      await e.writeSegment([child(e, n, prenom)]);
      return own.bytesOf(seg(E, 1))!;
    };
    cloud.put(seg(E, 1), await sealed(strangerKey, 1, 'Clé inconnue'));
    cloud.put(seg(E, 2), await sealed(keyBase64, 2, 'Lisible'));
    cloud.put(seg(E, 3), new Uint8Array([...new TextEncoder().encode('MBJ3'), ...new Uint8Array(40).fill(7)]));

    await engine().syncOnce();
    expect(await rows('SELECT prenom FROM enfants')).toEqual([{ prenom: 'Lisible' }]);
    expect(warned(`segment ${seg(E, 3)} of a later format`)).toBe(true);
    expect(warned('pair again')).toBe(true); // the unknown key only
    expect(await rows('SELECT name, reason, bytes_base64 <> \'\' AS copied FROM sync_held_segments ORDER BY name')).toEqual([
      { name: seg(E, 1), reason: 'no_key', copied: 1 },
      { name: seg(E, 3), reason: 'later_format', copied: 0 },
    ]);
    // The copy kept here stands for the first; the later format is left to its owner.
    expect(manifestAcks()).toEqual({ [E]: 2 });
    const reads = () => cloud.calls.filter((c) => c === `readFile ${seg(E, 3)}`).length;
    await engine().syncOnce();
    expect(reads()).toBe(1);

    cloud.remove(seg(E, 1));
    cloud.remove(seg(E, 2));
    // Stand-ins for the next start of a version that reads the later format, and for a pairing
    // that brings the other key.
    _resetTriedLaterFormats();
    cloud.put(seg(E, 3), await sealed(keyBase64, 3, 'Futur'));
    const withStranger = { ...keyring, all: [...keyring.all, await importJournalKey(strangerKey)] };
    await engine(withStranger).syncOnce();
    expect(await rows('SELECT prenom FROM enfants ORDER BY prenom')).toEqual([
      { prenom: 'Clé inconnue' }, { prenom: 'Futur' }, { prenom: 'Lisible' },
    ]);
    expect(await held()).toEqual([]);
    expect(manifestAcks()).toEqual({ [E]: 3 });
  });

  it('refuses a plain segment or legacy journal once the key has reached another device, and applies them before', async () => {
    const f = companion(F);
    const name = await f.writeSegment([child(f, 1, 'Sans clé')], 'plain');
    const legacy = companion(E, null);
    await legacy.appendLegacy(new TextEncoder().encode(`${JSON.stringify({ id: 1, table: 'enfants', row_id: `${E}:1`, op: 'insert', row_updated_at: T1, payload: { prenom: 'Ancien' } })}\n`));
    await engine({ ...keyring, shared: true }).syncOnce();
    expect(await rows('SELECT count(*) AS n FROM enfants')).toEqual([{ n: 0 }]);
    expect(warned(`unenciphered segment ${name} refused`)).toBe(true);
    expect(warned(`unenciphered journal journal-${E}.ndjson refused`)).toBe(true);
    // Told on the page as files set aside, not as a pairing to renew; neither is read again.
    expect(await getSettings('sync.encryption_incomplete')).toBeNull();
    expect(await countUnreadableSegments()).toBe(2);
    const calls = cloud.calls.length;
    await engine({ ...keyring, shared: true }).syncOnce();
    expect(cloud.calls.slice(calls).filter((c) => c.startsWith('readFile journal-'))).toEqual([]);
    expect(await discardUnreadableSegments()).toBe(2);
    expect(await countUnreadableSegments()).toBe(0);
    // Discarded, they are never applied.
    await engine({ ...keyring, shared: false }).syncOnce();
    expect(await rows('SELECT count(*) AS n FROM enfants')).toEqual([{ n: 0 }]);

    // Never paired: a plain segment and the legacy journal are applied.
    await f.writeSegment([child(f, 2, 'Avant appairage')], 'plain');
    await legacy.appendLegacy(new TextEncoder().encode(`${JSON.stringify({ id: 2, table: 'enfants', row_id: `${E}:2`, op: 'insert', row_updated_at: T1, payload: { prenom: 'Ancien 2' } })}\n`));
    await engine({ ...keyring, shared: false }).syncOnce();
    expect(await rows('SELECT prenom FROM enfants ORDER BY prenom')).toEqual([{ prenom: 'Ancien 2' }, { prenom: 'Avant appairage' }]);
  });

  it('keeps at most its bounds of unreadable copies: fifty junk files leave the database small', async () => {
    const junk = new Uint8Array(1024 * 1024);
    for (let n = 1; n <= 50; n++) {
      for (let i = 0; i < junk.length; i += 65536) crypto.getRandomValues(junk.subarray(i, i + 65536));
      cloud.put(seg(n % 2 === 0 ? E : F, n), junk.slice());
    }
    await engine({ ...keyring, shared: true }).syncOnce();
    const [{ chars }] = (await rows('SELECT COALESCE(sum(length(bytes_base64)), 0) AS chars FROM sync_held_segments')) as { chars: number }[];
    expect(chars).toBeLessThanOrEqual(HELD_TOTAL_MAX_CHARS);
    expect(warned('copies kept aside reached their limit')).toBe(true);
    await (await getDb()).execute('PRAGMA wal_checkpoint(TRUNCATE)');
    const [{ bytes }] = (await rows(
      'SELECT (page_count - freelist_count) * page_size AS bytes FROM pragma_page_count(), pragma_freelist_count(), pragma_page_size()',
    )) as { bytes: number }[];
    expect(bytes).toBeLessThan(HELD_TOTAL_MAX_CHARS + 16 * 1024 * 1024);
    // None of them is downloaded again.
    const calls = cloud.calls.length;
    await engine({ ...keyring, shared: true }).syncOnce();
    expect(cloud.calls.slice(calls).filter((c) => c.startsWith('readFile journal-'))).toEqual([]);
  }, HEAVY_TEST_MS);

  it('downloads a file over 64 MiB once, whether the listing tells its size or not', async () => {
    /** A folder whose listing gives no size, and whose reads stop past 64 MiB as the cloud requests do. */
    class SizelessCloud extends MemoryCloud {
      override async listFiles(folderId: string) {
        return (await super.listFiles(folderId)).map((f) => ({ ...f, size: 0 }));
      }
      override async readFile(fileId: string) {
        const bytes = await super.readFile(fileId);
        if (bytes.length > 64 * 1024 * 1024) throw new CloudAnswerTooLargeError('réponse trop volumineuse');
        return bytes;
      }
    }
    const tooLarge = () => rows("SELECT name FROM sync_held_segments WHERE reason = 'too_large'");
    const reads = (c: MemoryCloud) => c.calls.filter((call) => call.startsWith('readFile journal-'));
    cloud.put(seg(F, 1), new Uint8Array(64 * 1024 * 1024 + 1));
    for (let i = 0; i < 2; i++) await engine().syncOnce();
    expect(reads(cloud)).toEqual([]);
    expect(await tooLarge()).toEqual([{ name: seg(F, 1) }]);

    const sizeless = new SizelessCloud();
    sizeless.put(seg(E, 1), new Uint8Array(64 * 1024 * 1024 + 1));
    for (let i = 0; i < 3; i++) await engine(keyring, sizeless).syncOnce();
    expect(reads(sizeless)).toEqual([`readFile ${seg(E, 1)}`]);
    // Forgotten with the file.
    expect(await tooLarge()).toEqual([{ name: seg(E, 1) }]);
    sizeless.remove(seg(E, 1));
    await engine(keyring, sizeless).syncOnce();
    expect(await tooLarge()).toEqual([]);
  }, HEAVY_TEST_MS);
});

describe('peer values over their limits', () => {
  it('skips an entry past a column limit or a line past the reader limit, and the children list still loads', async () => {
    const e = companion(E);
    const big = (n: number) => 'x'.repeat(n);
    await e.writeSegment([
      child(e, 1, big(40 * 1024 * 1024)),
      child(e, 2, big(NAME_MAX_CHARS + 1)),
      e.entry('enfants', `${E}:3`, 'insert', { id: 3, prenom: 'Léa', notes_libres: big(TEXT_MAX_CHARS + 1), date_creation: T1 }, T1),
      e.entry('enfants', `${E}:4`, 'insert', { id: 4, prenom: 'Zoé', notes_libres: big(TEXT_MAX_CHARS), date_creation: T1 }, T1),
    ], 'plain');
    expect(await engine({ ...keyring, shared: false }).syncOnce()).toMatchObject({ errorCount: 0 });
    expect(warned('journal line too long')).toBe(true);
    expect(warned('remote value too long for prenom')).toBe(true);
    expect(warned('remote value too long for notes_libres')).toBe(true);
    // Every column of every child, as the children's list reads them.
    expect((await rows('SELECT * FROM enfants WHERE est_archive = 0 ORDER BY id')).map((c) => c.prenom)).toEqual(['Zoé']);
  }, HEAVY_TEST_MS);
});

describe('peer values', () => {
  // Each payload goes to a new material, child or moment photo; the column read back with its type.
  it.each([
    ['materiel', { age_min_mois: 5.0 }, 'age_min_mois', ['integer', 5]],
    ['materiel', { age_min_mois: '12' }, 'age_min_mois', ['integer', 12]],
    ['materiel', { age_min_mois: 5.5 }, 'age_min_mois', null],
    ['materiel', { age_min_mois: true }, 'age_min_mois', null],
    ['materiel', { est_disponible: false }, 'est_disponible', ['integer', 0]],
    ['materiel', { est_disponible: 'true' }, 'est_disponible', ['integer', 1]],
    ['materiel', { notes: 12 }, 'notes', ['text', '12']],
    ['materiel', { notes: { a: 1 } }, 'notes', null],
    ['enfants', { duree_sieste: '90' }, 'duree_sieste', ['integer', 90]],
    ['enfants', { autorisation_photos: true }, 'autorisation_photos', ['integer', 1]],
    ['enfants', { allergies: ['lait'] }, 'allergies', null],
  ] as const)('%s %j', async (table, fields, column, stored) => {
    const base = table === 'materiel' ? { nom: 'Objet', date_creation: T1 } : { prenom: 'Léa', date_creation: T1 };
    const entry = { sourceId: 1, tableName: table, rowId: `${E}:1`, op: 'insert' as const, rowUpdatedAt: T1, payload: { ...base, ...fields } };
    await engine().applyEntries([entry], E);
    const found = await rows(`SELECT typeof(${column}) AS type, ${column} AS value FROM ${table}`);
    if (stored === null) {
      expect(found).toEqual([]);
      expect(warned('remote value of an unexpected type')).toBe(true);
    } else expect(found).toEqual([{ type: stored[0], value: stored[1] }]);
  });
});

describe('batched writes', () => {
  const PNG = 'data:image/png;base64,iVBORw0KGgo=';
  const material = (n: number, at = T1): JournalEntry => ({
    sourceId: n, tableName: 'materiel', rowId: `${E}:${n}`, op: 'insert', rowUpdatedAt: at, payload: { id: n, nom: `Objet ${n}`, date_creation: at },
  });
  // A planning day without its profile: the database refuses it.
  const refusedDay: JournalEntry = {
    sourceId: 0, tableName: 'planning', rowId: '2025-03-03', op: 'update', rowUpdatedAt: T1, payload: { date: '2025-03-03', plages: [] },
  };
  /** Each material's name by its local id, and the local id its row state maps its sync id to. */
  const materials = async () =>
    (await rows(
      `SELECT m.nom, s.sync_id FROM materiel m LEFT JOIN sync_row_state s ON s.table_name = 'materiel' AND s.local_id = CAST(m.id AS TEXT) ORDER BY m.id`,
    )).map((r) => `${r.nom}@${r.sync_id}`);
  const ipc = () => (globalThis as unknown as { window: { __MIRABOU_IPC__: { invoke: (c: string, a?: unknown) => Promise<unknown> } } }).window.__MIRABOU_IPC__;
  /** The host commands `fn` sends. */
  async function countCalls(fn: () => Promise<unknown>): Promise<string[]> {
    const calls: string[] = [];
    const send = ipc().invoke;
    ipc().invoke = (cmd, args) => {
      calls.push(cmd);
      return send.call(ipc(), cmd, args);
    };
    try {
      await fn();
    } finally {
      ipc().invoke = send;
    }
    return calls;
  }

  it('applies a file of new rows in a few host calls', async () => {
    const calls = await countCalls(() => engine().applyEntries(Array.from({ length: 500 }, (_, i) => material(i + 1)), E));
    expect(await rows('SELECT count(*) AS n FROM materiel')).toEqual([{ n: 500 }]);
    expect(calls.length).toBeLessThanOrEqual(10);
  });

  // The refusal surfaces where the queue is next sent: at the end of the file, or at the next read
  // (a rating looks its child up).
  it.each([
    ['among inserts only', [material(1), material(2), refusedDay, material(3)]],
    ['before a read', [material(1), refusedDay, child(companion(E), 9, 'Léa'),
      { sourceId: 0, tableName: 'ratings', rowId: `${E}:9#2025-03-03#1`, op: 'update', rowUpdatedAt: T1, payload: { value: 'OK', activite_id: 'A' } },
      material(2), material(3)]],
  ] as [string, JournalEntry[]][])('skips only the refused entry %s, with the ids SQLite would give', async (_, entries) => {
    await (await getDb()).execute("DELETE FROM sqlite_sequence WHERE name = 'materiel'");
    expect(await engine().applyEntries(entries, E)).toEqual({ pulledCount: entries.length - 1, conflictsCount: 0 });
    expect(warned('[repo-merge] planning/2025-03-03 refused by the database')).toBe(true);
    expect(await materials()).toEqual([`Objet 1@${E}:1`, `Objet 2@${E}:2`, `Objet 3@${E}:3`]);
    expect(await rows('SELECT id FROM materiel ORDER BY id')).toEqual([{ id: 1 }, { id: 2 }, { id: 3 }]);
    expect(await rows('SELECT count(*) AS n FROM planning')).toEqual([{ n: 0 }]);
    if (entries.length > 4) expect(await rows('SELECT value FROM ratings')).toEqual([{ value: 'OK' }]);
  });

  // Before each merge, local rows are written and deleted; the merge's new rows must take the ids
  // a plain insert would have taken then (asked of SQLite in a transaction rolled back).
  it.each([
    ['a table never written', async () => undefined],
    ['after deleting the newest rows', async (db: Awaited<ReturnType<typeof getDb>>) => {
      await db.execute("INSERT INTO materiel (nom, date_creation) VALUES ('a', 'x'), ('b', 'x'), ('c', 'x')");
      await db.execute('DELETE FROM materiel WHERE id > (SELECT min(id) FROM materiel)');
    }],
    ['after deleting every row', async (db: Awaited<ReturnType<typeof getDb>>) => {
      await db.execute("INSERT INTO materiel (id, nom, date_creation) VALUES (40, 'a', 'x')");
      await db.execute('DELETE FROM materiel');
    }],
    ['under a row put in with a large id', async (db: Awaited<ReturnType<typeof getDb>>) => {
      await db.execute("INSERT INTO materiel (nom, date_creation) VALUES ('a', 'x')");
      await db.execute("INSERT INTO materiel (id, nom, date_creation) VALUES (500, 'b', 'x')");
    }],
  ])('gives new rows the ids SQLite would, %s', async (_, prepare) => {
    const db = await getDb();
    await db.execute("DELETE FROM sqlite_sequence WHERE name = 'materiel'");
    await prepare(db);
    let expected = 0;
    await withTransaction(async (tx) => {
      expected = (await unjournaled(tx, 'a test').execute("INSERT INTO materiel (nom, date_creation) VALUES ('probe', 'x')")).lastInsertId;
      throw new Error('rolled back');
    }).catch(() => undefined);
    await engine().applyEntries([material(1), material(2)], E);
    const merged = await rows("SELECT id FROM materiel WHERE nom LIKE 'Objet %' ORDER BY id");
    expect(merged).toEqual([{ id: expected }, { id: expected + 1 }]);
    // And the sequence moved as SQLite's own inserts move it.
    const after = await db.execute("INSERT INTO materiel (nom, date_creation) VALUES ('after', 'x')");
    expect(after.lastInsertId).toBe(expected + 2);
  });

  it('sees its own queued writes: a child, its rating and its photo in one file, then an update of the child', async () => {
    const e = companion(E);
    await e.writeSegment([
      child(e, 1, 'Léa'),
      e.entry('ratings', `${E}:1#2025-03-03#1`, 'update', { value: 'LOVED', activite_id: 'A' }, T1),
      e.entry('photos_moment', `${E}:6`, 'insert', { enfant_sync_id: `${E}:1`, date: '2025-03-03', photo_path: PNG, legende: 'x' }, T1),
      e.entry('photos_moment', `${E}:6`, 'update', { enfant_sync_id: `${E}:1`, legende: 'y' }, T2),
      e.entry('enfants', `${E}:1`, 'update', { nom: 'Martin' }, T2),
      e.entry('materiel', `${E}:2`, 'delete', {}, T2),
      material(2),
    ]);
    expect(await engine().syncOnce()).toMatchObject({ errorCount: 0 });
    const [{ id }] = await rows('SELECT id FROM enfants');
    expect(await rows('SELECT prenom, nom FROM enfants')).toEqual([{ prenom: 'Léa', nom: 'Martin' }]);
    expect(await rows('SELECT enfant_id, value FROM ratings')).toEqual([{ enfant_id: id, value: 'LOVED' }]);
    expect(await rows('SELECT enfant_id, legende FROM photos_moment')).toEqual([{ enfant_id: id, legende: 'y' }]);
    // The insert after the deletion loses against it (older): no material.
    expect(await rows('SELECT count(*) AS n FROM materiel')).toEqual([{ n: 0 }]);
  });
});
