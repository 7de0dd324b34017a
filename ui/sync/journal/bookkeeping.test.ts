import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { closeDb, getDb } from '../../db';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import {
  countPendingSyncOperations,
  deleteJournalCursors,
  getJournalCursor,
  getSyncConflict,
  insertSyncConflict,
  listJournalCursors,
  listPendingSyncOperations,
  listUnresolvedSyncConflicts,
  markSyncConflictResolved,
  markSyncOperationsSynced,
  purgeSyncedOperations,
  setJournalCursor,
} from './bookkeeping';
import { readHeldSegment } from './heldSegments';
import { HEAVY_TEST_MS } from '../../test/heavyTest';

const ISO = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;
const DAY_MS = 24 * 60 * 60 * 1000;

let host: TestHost;
let statements: string[] = [];

beforeAll(async () => {
  host = await startTestHost();
  // Record the statements sent to the host, to see which calls reach the database.
  const ipc = (globalThis as unknown as { window: { __MIRABOU_IPC__: { invoke: (c: string, a?: unknown) => Promise<unknown> } } })
    .window.__MIRABOU_IPC__;
  const send = ipc.invoke.bind(ipc);
  ipc.invoke = (cmd, args) => {
    const query = (args as { query?: string } | undefined)?.query;
    if (query) statements.push(query);
    return send(cmd, args);
  };
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});
beforeEach(async () => {
  const db = await getDb();
  for (const table of ['sync_operations', 'sync_conflicts', 'cloud_journal_cursors']) await db.execute(`DELETE FROM ${table}`);
  statements = [];
});

/** Adds `count` pending operations with row ids "r1".. in one statement. */
async function addOperations(count: number, syncedAt: string | null = null) {
  const db = await getDb();
  await db.execute(
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1)
     INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at, synced_at)
     SELECT 'enfants', 'r' || i, 'update', '{"i":' || i || '}', 'u' || i, 'c' || i, $2 FROM n`,
    [count, syncedAt],
  );
}

describe('outbox', () => {
  it('lists pending operations in push order, at most 1000 unless asked, and marks them pushed', async () => {
    await addOperations(1001);
    const pending = await listPendingSyncOperations();
    expect(pending).toHaveLength(1000);
    expect(pending.map((o) => o.rowId).slice(0, 3)).toEqual(['r1', 'r2', 'r3']);
    expect(pending[0]).toEqual({
      id: pending[0].id,
      tableName: 'enfants',
      rowId: 'r1',
      op: 'update',
      payloadJson: '{"i":1}',
      rowUpdatedAt: 'u1',
      createdAt: 'c1',
      syncedAt: null,
    });
    expect(await countPendingSyncOperations()).toBe(1001);

    statements = [];
    await markSyncOperationsSynced([]);
    expect(statements).toEqual([]);
    await markSyncOperationsSynced(pending.map((o) => o.id));
    expect(statements).toHaveLength(1);

    expect(await countPendingSyncOperations()).toBe(1);
    const [last] = await listPendingSyncOperations(5);
    expect(last.rowId).toBe('r1001');
    const db = await getDb();
    const marked = await db.select<{ synced_at: string }>('SELECT DISTINCT synced_at FROM sync_operations WHERE synced_at IS NOT NULL');
    expect(marked).toHaveLength(1);
    expect(marked[0].synced_at).toMatch(ISO);
  });

  it('lists only as many operations as one answer of the host can carry', async () => {
    const db = await getDb();
    // Forty operations of about 1 MB each (a photo's data URL is up to 1.5 MB): 40 MB together.
    await db.execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
       INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at, synced_at)
       SELECT 'materiel', 'r' || i, 'insert', '{"p":"' || printf('%.*c', 1000000, 'x') || '"}', 'u', 'c', NULL FROM n`,
    );
    const first = await listPendingSyncOperations();
    expect(first.map((o) => o.rowId)).toEqual(Array.from({ length: 13 }, (_, i) => `r${i + 1}`));
    await markSyncOperationsSynced(first.map((o) => o.id));
    expect((await listPendingSyncOperations(1))[0].rowId).toBe('r14');
  });

  it('purges what was pushed more than the given days ago and never a pending operation', async () => {
    const ago = (days: number, minutes = 0) => new Date(Date.now() - days * DAY_MS - minutes * 60_000).toISOString();
    await addOperations(1, ago(30, 1)); // just past 30 days
    await addOperations(1, ago(29, 23 * 60)); // just within
    await addOperations(1, ago(3)); // pushed three days ago
    await addOperations(2, null); // pending, whatever its age
    const db = await getDb();
    await db.execute("UPDATE sync_operations SET created_at = '2000-01-01T00:00:00.000Z', row_updated_at = '2000-01-01T00:00:00.000Z'");

    expect(await purgeSyncedOperations()).toBe(1);
    expect(await purgeSyncedOperations()).toBe(0);
    expect(await purgeSyncedOperations(2)).toBe(2);
    expect(await countPendingSyncOperations()).toBe(2);
    expect(await db.select('SELECT count(*) AS n FROM sync_operations')).toEqual([{ n: 2 }]);
  });
});

describe('conflicts', () => {
  it('records, lists the unresolved newest first, reads and settles them', async () => {
    const first = await insertSyncConflict('enfants', 'E:3', '{"prenom":"Léa"}', '{"prenom":"Lea"}', 't-local', 't-remote');
    const second = await insertSyncConflict('materiel', 'E:4', 'null', '{"nom":"Ballon"}', '', 't2', 'delete');
    expect(second).toBeGreaterThan(first);

    const conflict = await getSyncConflict(first);
    expect(conflict).toEqual({
      id: first,
      tableName: 'enfants',
      rowId: 'E:3',
      localPayloadJson: '{"prenom":"Léa"}',
      remotePayloadJson: '{"prenom":"Lea"}',
      localUpdatedAt: 't-local',
      remoteUpdatedAt: 't-remote',
      detectedAt: expect.stringMatching(ISO),
      resolvedAt: null,
      resolution: null,
      remoteOp: 'update',
    });
    expect(await getSyncConflict(second)).toMatchObject({ remoteOp: 'delete' });
    // Recorded in the same millisecond or not, the later one comes first.
    expect((await listUnresolvedSyncConflicts()).map((c) => c.id)).toEqual([second, first]);

    await markSyncConflictResolved(second, 'remote');
    expect(await getSyncConflict(second)).toMatchObject({ resolution: 'remote', resolvedAt: expect.stringMatching(ISO) });
    expect((await listUnresolvedSyncConflicts()).map((c) => c.id)).toEqual([first]);
    expect(await getSyncConflict(second + 1)).toBeNull();
  });

  it('orders by detection time, not by id', async () => {
    const older = await insertSyncConflict('ratings', 'a#2025-01-31#4', 'null', '{}', '', 't');
    const newer = await insertSyncConflict('ratings', 'b#2025-01-31#4', 'null', '{}', '', 't');
    const db = await getDb();
    await db.execute("UPDATE sync_conflicts SET detected_at = '2020-01-01T00:00:00.000Z' WHERE id = $1", [newer]);
    expect((await listUnresolvedSyncConflicts()).map((c) => c.id)).toEqual([older, newer]);
  });
});

describe('read cursors', () => {
  it('answers 0 for an unread file, upserts offsets and lists the latest written first', async () => {
    expect(await getJournalCursor('journal-x.000000000001.ndjson')).toBe(0);
    await setJournalCursor('journal-x.000000000001.ndjson', 1);
    await setJournalCursor('legacy-device', 120);
    await new Promise((r) => setTimeout(r, 5));
    await setJournalCursor('journal-x.000000000001.ndjson', 2048);
    expect(await getJournalCursor('journal-x.000000000001.ndjson')).toBe(2048);

    const cursors = await listJournalCursors();
    expect(cursors.map((c) => [c.deviceUuid, c.lastOffset])).toEqual([
      ['journal-x.000000000001.ndjson', 2048],
      ['legacy-device', 120],
    ]);
    expect(cursors[0].lastSeenAt > cursors[1].lastSeenAt).toBe(true);
    const db = await getDb();
    expect(await db.select('SELECT typeof(last_offset) AS t FROM cloud_journal_cursors')).toEqual([{ t: 'integer' }, { t: 'integer' }]);
  });

  it('deletes the listed keys in one statement, and nothing for an empty list', async () => {
    for (const key of ['a', 'b', 'c']) await setJournalCursor(key, 1);
    statements = [];
    expect(await deleteJournalCursors([])).toBe(0);
    expect(statements).toEqual([]);
    expect(await deleteJournalCursors(['a', 'c', 'missing'])).toBe(2);
    expect(statements).toHaveLength(1);
    expect((await listJournalCursors()).map((c) => c.deviceUuid)).toEqual(['b']);
  });
});

describe('held segments', () => {
  it('reads back a segment larger than one answer of the host', async () => {
    const db = await getDb();
    // 34 MiB of Base64 text (a segment of 25.5 MiB of zero bytes), more than one answer carries.
    const chars = 34 * 1024 * 1024;
    await db.execute(
      `INSERT INTO sync_held_segments (name, device_uuid, seq, bytes_base64, held_at)
       VALUES ('journal-big.000000000001.ndjson', 'big', 1, printf('%.*c', $1, 'A') || 'AQ==', 'now')`,
      [chars],
    );
    const read = await readHeldSegment('journal-big.000000000001.ndjson');
    expect(read?.length).toBe((chars / 4) * 3 + 1);
    expect(read?.[0]).toBe(0);
    expect(read?.[read.length - 1]).toBe(1);
    expect(await readHeldSegment('journal-none.000000000001.ndjson')).toBeNull();
    await db.execute('DELETE FROM sync_held_segments');
  }, HEAVY_TEST_MS);
});
