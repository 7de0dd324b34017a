// Seeding: the rows written before sync was set up are journaled once, as if just written, so
// that the companion, or any device that joins later, receives the whole library, the daily
// reports included. A forced seeding (a new device in the folder,
// or the user's "send everything again") gives every row one fresh time, so the library wins
// against older changes on the other devices, and sends pictures even when the journal already
// carried them (a device that appeared since has never seen them).
import { getDb, getSettings, setSettings, type Row, type Transaction } from '../../db';
import {
  compteRenduPayload,
  enfantPayload,
  materielPayload,
  photoMomentPayload,
  planningPayload,
  profilPayload,
  ratingPayload,
} from './journalPayloads';
import { RowStateCache } from './rowState';
import { REGLAGES_PARTAGES } from './sharedSettings';
import { SYNC_ID_SEPARATOR } from './syncIds';
import { recordWrites, withJournal, type KnownWrite } from './trackWrite';

export const SEEDED_SETTINGS_KEY = 'sync.seeded';
const PHOTO_WINDOW_DAYS = 30;

export interface SeedResult {
  enfants: number;
  materiel: number;
  planning: number;
  ratings: number;
  rapports: number;
  photos: number;
  skipped: boolean;
}

type Record_ = Record<string, unknown>;

/**
 * Where the seeding takes children, materials and the profile. The boot connects the domains'
 * own readers; until then (and for a domain without one) the rows are read here, as records of
 * the same shape.
 */
export interface SeedSources {
  loadProfil(): Promise<Record_ | null>;
  listEnfants(): Promise<Record_[]>;
  listEnfantsArchives(): Promise<Record_[]>;
  listMateriel(): Promise<Record_[]>;
}

const select = async (sql: string, values: unknown[] = []) => (await getDb()).select<Row>(sql, values);

const directSources: SeedSources = {
  async loadProfil() {
    return (await select('SELECT * FROM profil_am WHERE id = 1'))[0] ?? null;
  },
  async listEnfants() {
    return (await select('SELECT * FROM enfants WHERE est_archive = 0 ORDER BY id ASC')).map(enfantPayload);
  },
  async listEnfantsArchives() {
    return (await select('SELECT * FROM enfants WHERE est_archive = 1 ORDER BY date_archivage DESC, id DESC')).map(enfantPayload);
  },
  async listMateriel() {
    return (await select('SELECT * FROM materiel ORDER BY date_creation DESC, id DESC')).map(materielPayload);
  },
};

let sources: SeedSources = directSources;

export function setSeedSources(connected: Partial<SeedSources>): void {
  sources = { ...directSources, ...connected };
}

const text = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);

/** Today's local date moved back `days` calendar days, as "YYYY-MM-DD". */
function localDateDaysAgo(days: number): string {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - days);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

/** The sync ids of rows of the id tables that came from elsewhere or were adopted, by local id. */
interface SyncIdsHere {
  me: string;
  enfants: Map<string, string>;
  materiel: Map<string, string>;
  photos: Map<string, string>;
}

/** A seeded row, its sync id (and for a child's rows, the payload naming the child) worked out in the transaction. */
interface SeedRow {
  ownTime: string | null;
  build(ids: SyncIdsHere): KnownWrite;
}

async function syncIdsOf(tx: Transaction, table: string): Promise<Map<string, string>> {
  // The one `toSyncId` picks: a live state before a tombstone, the latest first.
  const rows = await tx.select<{ local_id: string; sync_id: string }>(
    `SELECT local_id, sync_id FROM (
       SELECT local_id, sync_id, row_number() OVER (PARTITION BY local_id ORDER BY deleted ASC, row_updated_at DESC) AS n
       FROM sync_row_state WHERE table_name = $1) WHERE n = 1`,
    [table],
  );
  return new Map(rows.map((r) => [r.local_id, r.sync_id]));
}

const idIn = (map: Map<string, string>, me: string, localId: unknown) => map.get(String(localId)) ?? `${me}:${String(localId)}`;
const childOf = (ids: SyncIdsHere, r: Row) => idIn(ids.enfants, ids.me, r.enfant_id);

/** Reads every row to seed, in journal order, outside any transaction. */
async function readLibrary(): Promise<{ rows: SeedRow[]; counts: Omit<SeedResult, 'skipped'> }> {
  const rows: SeedRow[] = [];
  const counts = { enfants: 0, materiel: 0, planning: 0, ratings: 0, rapports: 0, photos: 0 };
  const natural = (tableName: string, rowId: string, payload: Record_, ownTime: string | null): SeedRow => ({
    ownTime,
    build: () => ({ tableName, rowId, syncId: rowId, op: 'update', payload }),
  });
  try {
    const profil = await sources.loadProfil();
    const payload = profil && profilPayload(profil);
    if (payload && (String(payload.prenom ?? '').trim() !== '' || payload.nom !== null)) rows.push(natural('profil_am', '1', payload, null));
  } catch (error) {
    console.warn('[sync] seeding the profile failed (ignored):', error);
  }
  for (const enfant of [...(await sources.listEnfants()), ...(await sources.listEnfantsArchives())]) {
    rows.push({
      ownTime: text(enfant.date_creation),
      build: (ids) => ({ tableName: 'enfants', rowId: enfant.id as number, syncId: idIn(ids.enfants, ids.me, enfant.id), op: 'insert', payload: enfant }),
    });
    counts.enfants += 1;
  }
  for (const materiel of await sources.listMateriel()) {
    rows.push({
      ownTime: text(materiel.date_modification) ?? text(materiel.date_creation),
      build: (ids) => ({ tableName: 'materiel', rowId: materiel.id as number, syncId: idIn(ids.materiel, ids.me, materiel.id), op: 'insert', payload: materiel }),
    });
    counts.materiel += 1;
  }
  const days = await select(
    `SELECT * FROM planning p WHERE date_generation = (SELECT max(date_generation) FROM planning q WHERE q.date = p.date)
     ORDER BY date ASC, id ASC`,
  );
  for (const day of days) {
    rows.push(natural('planning', day.date as string, planningPayload(day), text(day.date_generation)));
    counts.planning += 1;
  }
  // Ratings, daily reports and moment photos name their child by its sync id.
  const keyed = (tableName: string, r: Row, key: (child: string) => string, payload: (child: string) => Record_): SeedRow => ({
    ownTime: text(r.updated_at) ?? text(r.created_at),
    build: (ids) => {
      const syncId = key(childOf(ids, r));
      return { tableName, rowId: syncId, syncId, op: 'update', payload: payload(childOf(ids, r)) };
    },
  });
  for (const r of await select('SELECT * FROM ratings ORDER BY planning_date ASC, id ASC')) {
    rows.push(keyed('ratings', r, (child) => [child, r.planning_date, r.plage_id].join(SYNC_ID_SEPARATOR), (child) => ratingPayload(r, child)));
    counts.ratings += 1;
  }
  for (const r of await select('SELECT * FROM comptes_rendus_jour ORDER BY date ASC, id ASC')) {
    rows.push(keyed('comptes_rendus_jour', r, (child) => [child, r.date].join(SYNC_ID_SEPARATOR), (child) => compteRenduPayload(r, child)));
    counts.rapports += 1;
  }
  for (const p of await select('SELECT * FROM photos_moment WHERE date >= $1 ORDER BY id ASC', [localDateDaysAgo(PHOTO_WINDOW_DAYS)])) {
    rows.push({
      ownTime: text(p.updated_at) ?? text(p.created_at),
      build: (ids) => ({
        tableName: 'photos_moment', rowId: p.id as number, syncId: idIn(ids.photos, ids.me, p.id), op: 'insert',
        payload: photoMomentPayload(p, childOf(ids, p)),
      }),
    });
    counts.photos += 1;
  }
  try {
    for (const key of REGLAGES_PARTAGES) {
      const value = await getSettings(key);
      if (value !== null) rows.push(natural('settings', key, { key, value }, null));
    }
  } catch (error) {
    console.warn('[sync/seed] shared settings not seeded (ignored):', error);
  }
  return { rows, counts };
}

/**
 * Journals the whole library once, as if just written, in one transaction: every row is read
 * first, then the operations are written by batches, so that seeding a large library costs
 * about what inserting its rows does.
 */
export async function seedExistingRowsForSync(force = false): Promise<SeedResult> {
  if (!force && (await getSettings(SEEDED_SETTINGS_KEY))) {
    return { enfants: 0, materiel: 0, planning: 0, ratings: 0, rapports: 0, photos: 0, skipped: true };
  }
  const common = force ? new Date().toISOString() : null;
  const { rows, counts } = await readLibrary();
  await withJournal(async (tx, me) => {
    if (me === null) return;
    const ids: SyncIdsHere = {
      me, enfants: await syncIdsOf(tx, 'enfants'), materiel: await syncIdsOf(tx, 'materiel'), photos: await syncIdsOf(tx, 'photos_moment'),
    };
    const cache = new RowStateCache();
    const writes = rows.map((row) => ({ ...row.build(ids), rowUpdatedAt: common ?? row.ownTime }));
    await recordWrites(writes, tx, { deviceUuid: me, cache, keepQueuedPhoto: force });
    await cache.flush(tx);
  });
  await setSettings(SEEDED_SETTINGS_KEY, new Date().toISOString());
  return { ...counts, skipped: false };
}

/** The counts of a seeding, as the console lines of the sync tell them. */
export function describeSeed(seed: SeedResult): string {
  return `${seed.enfants} child(ren), ${seed.materiel} material item(s), ${seed.planning} planned day(s), ${seed.ratings} rating(s), ${seed.rapports} daily report(s), ${seed.photos} photo(s)`;
}
