// Randomized convergence: two desktops (each its own host and its own module instances) and a
// companion write at random, sync with faults, settle every conflict, and must end holding the
// same rows; before the conflicts are settled, only rows awaiting a choice may differ. The seed of
// a failing run is in the test's name.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { FakeCompanion } from '../test/fakeCompanion';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { MemoryCloud } from '../test/memoryCloud';

type DbModule = typeof import('../db');
type SyncModule = typeof import('./index');
type Ipc = unknown;

interface Desktop {
  name: string;
  uuid: string;
  host: TestHost;
  ipc: Ipc;
  db: DbModule;
  sync: SyncModule;
}

const A = 'aaaaaaaa-0000-4000-8000-000000000000';
const B = 'bbbbbbbb-0000-4000-8000-000000000000';
const C = 'cccccccc-0000-4000-8000-000000000000';
const KEY = 'AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=';
// Every call crosses the test bridge: 20 seeds of 200 writes take three and a half to four and a
// half minutes on a busy 8-core machine. MB_CONVERGENCE_WRITES (and MB_CONVERGENCE_RUNS) make the
// runs shorter while working on the engine.
const SEEDS = Array.from({ length: Number(process.env.MB_CONVERGENCE_RUNS ?? 20) }, (_, i) => 1000 + i * 7919);
const WRITES = Number(process.env.MB_CONVERGENCE_WRITES ?? 200);
const win = () => (globalThis as unknown as { window: { __MIRABOU_IPC__: Ipc } }).window;

/** Small deterministic generator (mulberry32). */
function rng(seed: number) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, int: (n: number) => Math.floor(next() * n), pick: <T>(xs: T[]) => xs[Math.floor(next() * xs.length)] };
}

async function startDesktop(name: string, uuid: string): Promise<Desktop> {
  vi.resetModules();
  const host = await startTestHost();
  const ipc = win().__MIRABOU_IPC__;
  const db = await import('../db');
  const sync = await import('./index');
  return { name, uuid, host, ipc, db, sync };
}

let desktops: Desktop[] = [];
beforeAll(async () => {
  desktops = [await startDesktop('A', A), await startDesktop('B', B)];
});
afterAll(async () => {
  for (const d of desktops) {
    win().__MIRABOU_IPC__ = d.ipc;
    await d.db.closeDb();
    await d.host.stop();
  }
});

/** Runs `fn` against desktop `d`: its host answers every call meanwhile. */
async function on<T>(d: Desktop, fn: () => Promise<T>): Promise<T> {
  win().__MIRABOU_IPC__ = d.ipc;
  return fn();
}

const TABLES = ['ratings', 'comptes_rendus_jour', 'photos_moment', 'enfants', 'materiel', 'planning', 'sync_row_state',
  'sync_operations', 'sync_conflicts', 'cloud_journal_cursors', 'sync_deferred_entries', 'cloud_credentials'];

async function reset(d: Desktop) {
  await on(d, async () => {
    const db = await d.db.getDb();
    for (const t of TABLES) await db.execute(`DELETE FROM ${t}`);
    await db.execute("DELETE FROM settings WHERE key LIKE 'sync.%' OR key = 'saison.fetes'");
    await d.db.setSettings('sync.device_uuid', d.uuid);
    await d.sync.storeJournalKeyBase64(KEY);
    await db.execute(
      "INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at) VALUES ('dropbox', 'x', $1, 'c', 'u')",
      [d.uuid],
    );
    d.sync._resetDeviceUuidCache();
    d.sync._resetPairingActiveCache();
  });
}

interface World {
  r: ReturnType<typeof rng>;
  clock: number;
  cloud: MemoryCloud;
  companion: FakeCompanion;
  names: number;
  rated: Set<string>;
  deleted: Set<string>;
}

const iso = (ms: number) => new Date(ms).toISOString();
const tick = (w: World) => iso((w.clock += w.r.int(3) * 1000));
const DATES = ['2025-03-03', '2025-03-04', '2025-03-05'];

async function liveChildren(d: Desktop): Promise<{ id: number; syncId: string }[]> {
  const db = await d.db.getDb();
  const rows = await db.select<{ id: number; sync_id: string | null }>(
    `SELECT e.id, (SELECT s.sync_id FROM sync_row_state s WHERE s.table_name = 'enfants' AND s.local_id = CAST(e.id AS TEXT)
       ORDER BY s.deleted ASC, s.row_updated_at DESC LIMIT 1) AS sync_id FROM enfants e ORDER BY e.id`,
  );
  return rows.map((r) => ({ id: r.id, syncId: r.sync_id ?? `${d.uuid}:${r.id}` }));
}

/** One write on a desktop, as the repositories write and journal. */
async function randomWrite(w: World, d: Desktop) {
  const db = await d.db.getDb();
  const at = tick(w);
  const kind = w.r.int(10);
  const children = await liveChildren(d);
  if (kind < 3 || children.length === 0) {
    const prenom = `Enfant${++w.names}`;
    const r = await db.execute('INSERT INTO enfants (prenom, nom, date_creation) VALUES ($1, NULL, $2)', [prenom, at]);
    await d.sync.trackWrite({ tableName: 'enfants', rowId: r.lastInsertId, op: 'insert', payload: { id: r.lastInsertId, prenom, nom: null, date_creation: at }, rowUpdatedAt: at });
  } else if (kind < 5) {
    const c = w.r.pick(children.filter((x) => !w.deleted.has(x.syncId)));
    if (!c) return;
    const nom = `Nom${w.r.int(50)}`;
    await db.execute('UPDATE enfants SET nom = $1 WHERE id = $2', [nom, c.id]);
    await d.sync.trackWrite({ tableName: 'enfants', rowId: c.id, op: 'update', payload: { id: c.id, nom }, rowUpdatedAt: at });
  } else if (kind < 6) {
    const c = w.r.pick(children.filter((x) => !w.rated.has(x.syncId)));
    if (!c) return;
    w.deleted.add(c.syncId);
    await db.execute('DELETE FROM enfants WHERE id = $1', [c.id]);
    await d.sync.trackWrite({ tableName: 'enfants', rowId: c.id, op: 'delete', payload: { id: c.id }, rowUpdatedAt: at });
  } else if (kind < 8) {
    const c = w.r.pick(children.filter((x) => !w.deleted.has(x.syncId)));
    if (!c) return;
    w.rated.add(c.syncId);
    const [date, slot, value] = [w.r.pick(DATES), 1 + w.r.int(3), w.r.pick(['LOVED', 'OK', 'PASSED'])];
    await db.execute(
      `INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value, created_at, updated_at) VALUES ($1, $2, $3, 'A', $4, $5, $5)
       ON CONFLICT(enfant_id, planning_date, plage_id) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at`,
      [c.id, date, slot, value, at],
    );
    const rowId = await d.sync.syncIdDeLaNotation(c.id, date, slot);
    await d.sync.trackWrite({ tableName: 'ratings', rowId, op: 'update', payload: { enfant_sync_id: c.syncId, planning_date: date, plage_id: slot, activite_id: 'A', value, note: null, created_at: at }, rowUpdatedAt: at });
  } else if (kind < 9) {
    const date = w.r.pick(DATES);
    const plages = [{ id: w.r.int(100) }];
    await db.execute('INSERT INTO planning (date, profil_id, plages_json, date_generation) VALUES ($1, 1, $2, $3)', [date, JSON.stringify(plages), at]);
    await d.sync.trackWrite({ tableName: 'planning', rowId: date, op: 'update', payload: { date, profil_id: 1, plages }, rowUpdatedAt: at });
  } else {
    const value = JSON.stringify({ noel: w.r.next() < 0.5 });
    await d.db.setSettings('saison.fetes', value);
    await d.sync.trackWrite({ tableName: 'settings', rowId: 'saison.fetes', op: 'update', payload: { key: 'saison.fetes', value }, rowUpdatedAt: at });
  }
}

async function companionWrite(w: World) {
  const c = w.companion;
  const at = tick(w);
  // Like the desktops' writers, it never edits a child deleted elsewhere: an edit newer than a
  // deletion is settled as a conflict on a desktop, and the companion keeps no conflicts.
  const known = [...(c.rows.get('enfants')?.entries() ?? [])]
    .filter(([id, r]) => !r.deleted && !w.deleted.has(id))
    .map(([id]) => id);
  if (known.length === 0 || w.r.next() < 0.4) {
    const n = ++w.names;
    await c.writeSegment([c.entry('enfants', `${C}:${n}`, 'insert', { id: n, prenom: `Enfant${n}`, nom: null, date_creation: at }, at)], w.r.pick(['MBJ2', 'MBJ1']));
  } else {
    await c.writeSegment([c.entry('enfants', w.r.pick(known), 'update', { nom: `Nom${w.r.int(50)}` }, at)]);
  }
}

function engine(d: Desktop, cloud: MemoryCloud) {
  return on(d, async () =>
    new d.sync.SyncEngine({ cloud, thisDeviceUuid: d.uuid, merger: new d.sync.RepoMergeHandler(d.uuid), keyring: await d.sync.loadJournalKeyring() }),
  );
}

async function syncUntilQuiet(w: World) {
  w.cloud.clearFailures();
  for (let round = 0; round < 12; round++) {
    let moved = 0;
    for (const d of desktops) {
      const result = await on(d, async () => (await engine(d, w.cloud)).syncOnce());
      moved += result.pushedCount + result.pulledCount + result.errorCount;
    }
    await w.companion.sync();
    if (moved === 0) return;
  }
  throw new Error('the devices never went quiet');
}

async function snapshot(d: Desktop) {
  return on(d, async () => {
    const db = await d.db.getDb();
    const enfants = await db.select(
      `SELECT s.sync_id, e.prenom, e.nom FROM enfants e JOIN sync_row_state s
         ON s.table_name = 'enfants' AND s.local_id = CAST(e.id AS TEXT) AND s.deleted = 0 ORDER BY s.sync_id`,
    );
    const ratings = await db.select(
      `SELECT s.sync_id AS enfant, r.planning_date, r.plage_id, r.value FROM ratings r JOIN sync_row_state s
         ON s.table_name = 'enfants' AND s.local_id = CAST(r.enfant_id AS TEXT) AND s.deleted = 0
       ORDER BY enfant, r.planning_date, r.plage_id`,
    );
    const planning = await db.select(
      `SELECT date, profil_id, plages_json FROM planning p
       WHERE id = (SELECT id FROM planning q WHERE q.date = p.date ORDER BY date_generation DESC, id DESC LIMIT 1) ORDER BY date`,
    );
    const fetes = await d.db.getSettings('saison.fetes');
    return { enfants, ratings, planning, fetes };
  });
}

type Snapshot = Awaited<ReturnType<typeof snapshot>>;

/** Each row of a snapshot under "table sync id", the names the conflicts use. */
function rowsByName(s: Snapshot): Map<string, unknown> {
  const rows = new Map<string, unknown>();
  for (const e of s.enfants as { sync_id: string }[]) rows.set(`enfants ${e.sync_id}`, e);
  for (const r of s.ratings as { enfant: string; planning_date: string; plage_id: number }[]) {
    rows.set(`ratings ${[r.enfant, r.planning_date, r.plage_id].join('#')}`, r);
  }
  for (const p of s.planning as { date: string }[]) rows.set(`planning ${p.date}`, p);
  rows.set('settings saison.fetes', s.fetes);
  return rows;
}

/** The rows present on one side only or different on the two. */
function differingRows(a: Snapshot, b: Snapshot): string[] {
  const [ra, rb] = [rowsByName(a), rowsByName(b)];
  const names = new Set([...ra.keys(), ...rb.keys()]);
  return [...names].filter((n) => JSON.stringify(ra.get(n)) !== JSON.stringify(rb.get(n))).sort();
}

async function openConflicts(): Promise<Set<string>> {
  const open = new Set<string>();
  for (const d of desktops) {
    await on(d, async () => {
      for (const c of await d.sync.listUnresolvedSyncConflicts()) open.add(`${c.tableName} ${c.rowId}`);
    });
  }
  return open;
}

/** A row may differ before settling only when it, or the child it belongs to, awaits a choice. */
function awaitsChoice(row: string, open: Set<string>): boolean {
  if (open.has(row)) return true;
  const [table, id] = row.split(' ');
  return table === 'ratings' && open.has(`enfants ${id.split('#')[0]}`);
}

async function settleAll(w: World) {
  for (const d of desktops) {
    await on(d, async () => {
      for (const c of await d.sync.listUnresolvedSyncConflicts()) {
        await d.sync.resolveSyncConflict(c.id, w.r.next() < 0.5 ? 'local' : 'remote');
      }
    });
  }
}

describe('convergence', () => {
  it.each(SEEDS)('seed %i', async (seed) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
    for (const d of desktops) await reset(d);
    const cloud = new MemoryCloud();
    const w: World = { r: rng(seed), clock: Date.UTC(2025, 0, 1), cloud, companion: new FakeCompanion(cloud, C, KEY), names: 0, rated: new Set(), deleted: new Set() };

    // Every device shows itself in the folder first: a segment is deleted once the devices present
    // have read it, and a device that turns up later is served by a re-send of the library.
    await syncUntilQuiet(w);
    for (let i = 0; i < WRITES; i++) {
      const roll = w.r.next();
      if (roll < 0.8) {
        const d = w.r.pick(desktops);
        await on(d, () => randomWrite(w, d));
      } else if (roll < 0.88) {
        await companionWrite(w).catch(() => undefined);
      } else if (roll < 0.97) {
        if (w.r.next() < 0.3) cloud.fail(w.r.pick(['listFiles', 'readFile', 'writeFile', 'deleteFile'] as const));
        const d = w.r.pick(desktops);
        await on(d, async () => (await engine(d, cloud)).syncOnce());
      } else {
        if (w.r.next() < 0.3) cloud.fail(w.r.pick(['listFiles', 'readFile', 'writeFile'] as const));
        await w.companion.sync().catch(() => undefined);
      }
    }
    await syncUntilQuiet(w);
    const open = await openConflicts();
    const unsettled = differingRows(await snapshot(desktops[0]), await snapshot(desktops[1]));
    expect(unsettled.filter((row) => !awaitsChoice(row, open))).toEqual([]);
    for (let i = 0; i < 4; i++) {
      await settleAll(w);
      await syncUntilQuiet(w);
    }
    const [a, b] = [await snapshot(desktops[0]), await snapshot(desktops[1])];
    expect(b).toEqual(a);
    for (const row of a.enfants as { sync_id: string; prenom: string; nom: string | null }[]) {
      expect(w.companion.row('enfants', row.sync_id)).toMatchObject({ prenom: row.prenom, nom: row.nom });
    }
    const companionLive = [...(w.companion.rows.get('enfants')?.values() ?? [])].filter((r) => !r.deleted).length;
    expect(companionLive).toBe(a.enfants.length);
    vi.restoreAllMocks();
  }, 120_000);
});
