// The write journal. A repository writes a synced table through ui/db's `withSyncedWrites`, which
// hands each write to the journal sink below inside the write's transaction: the rows and their
// pending operations (one per write, under the row's sync id, for the next sync cycle, with the
// row's state) commit together or not at all, so no change can be stored here and missed by the
// other devices. Nothing is recorded until sync is set up on this device.
// `trackWrite` journals a row that is already stored (the seeding of existing rows): it never
// fails its caller, a failure costs that entry only, with a console warning.
import { executorOf, getDb, registerJournalSink, withTransaction, type JournalSink, type SyncedWrite, type Transaction } from '../../db';
import { getDeviceUuid } from './deviceIdentity';
import { dropAlreadyQueuedPhoto, embedPhotoForSync } from './photoEmbed';
import { getRowVersion, toSyncId, upsertRowState, type RowStateCache } from './rowState';
import { localWriteStamp } from './syncTime';

export type { SyncOp } from '../../db';
export type TrackedWrite = SyncedWrite;

/** Local-storage key of the moment this device was connected; its presence turns the journal on. */
export const PAIRED_AT_LS_KEY = 'mrbu.paired_at';

// The gate's answer, kept until a connection is made or removed. The generation tells an answer
// that was asked before a reset from one asked after it.
let pairingActive: boolean | null = null;
let gateGeneration = 0;

function pairedWithCompanion(): boolean {
  try {
    return globalThis.localStorage?.getItem(PAIRED_AT_LS_KEY) != null;
  } catch {
    return false; // storage refused (private mode and the like): not paired
  }
}

async function askGate(): Promise<boolean> {
  if (pairingActive !== null) return pairingActive;
  const generation = gateGeneration;
  const db = await getDb();
  const rows = await db.select<{ n: number }>('SELECT count(*) AS n FROM cloud_credentials');
  const answer = rows[0].n > 0 || pairedWithCompanion();
  if (generation === gateGeneration) pairingActive = answer;
  return answer;
}

/** Forgets the gate's answer; called once a connection has been made or removed. */
export function _resetPairingActiveCache(): void {
  pairingActive = null;
  gateGeneration += 1;
}

/**
 * Runs `fn` in one transaction with this device's id, or null when it does not sync: the seeding,
 * which journals rows already stored. The id is read before the transaction opens, since inside it
 * every read must go through `tx`.
 */
export async function withJournal<T>(fn: (tx: Transaction, deviceUuid: string | null) => Promise<T>): Promise<T> {
  const deviceUuid = await journalSink.open();
  return withTransaction((tx) => fn(tx, deviceUuid));
}

/** Where ui/db's synced writes put their entries. */
export const journalSink: JournalSink = {
  async open() {
    return (await askGate()) ? getDeviceUuid() : null;
  },
  record(tx, entry, deviceUuid) {
    return recordWrite(entry, tx, { deviceUuid });
  },
  async stamp(tx, tableName, rowId, wanted, deviceUuid) {
    // A table that keeps its own time (a plan's generation) stores this one, so that the version
    // shown here is the one that wins on every device.
    const syncId = await toSyncId(tableName, String(rowId), deviceUuid ?? '', tx);
    return localWriteStamp((await getRowVersion(tableName, syncId, tx))?.rowUpdatedAt ?? null, wanted);
  },
};

/** Turns the journal on for every synced write (the boot, once). */
export function connectWriteJournal(): void {
  registerJournalSink(journalSink);
}

/** Journals one write of a row already stored; never throws. */
export async function trackWrite(write: TrackedWrite, options: RecordOptions = {}): Promise<void> {
  try {
    if (!(await askGate())) return;
    await recordWrite(write, undefined, options);
  } catch (error) {
    console.warn(`[track-write] failed for ${write.tableName}/${String(write.rowId)} (best effort, ignored):`, error);
  }
}

export interface RecordOptions {
  /** Keep a picture even when the journal already carries it (a forced re-send of the library). */
  keepQueuedPhoto?: boolean;
  /** The row's sync id when the caller knows it (a row that may not exist here). */
  syncId?: string;
  /** This device's id, for a caller inside a transaction, where the settings cannot be read. */
  deviceUuid?: string;
  /** The row states of the merge transaction the write belongs to. */
  cache?: RowStateCache;
}

/**
 * Writes the pending operation and the row state of one write, through `tx` when given. Unlike
 * `trackWrite` it asks no gate and lets failures through: settling a conflict journals its
 * choice inside its own transaction and must fail whole.
 */
export async function recordWrite(write: TrackedWrite, tx?: Transaction, options: RecordOptions = {}): Promise<void> {
  const localId = String(write.rowId);
  const now = new Date().toISOString();
  const me = options.deviceUuid ?? (await getDeviceUuid());
  const syncId = options.syncId ?? (await toSyncId(write.tableName, localId, me, tx));
  const held = await getRowVersion(write.tableName, syncId, tx, options.cache);
  const rowUpdatedAt = localWriteStamp(held?.rowUpdatedAt ?? null, write.rowUpdatedAt ?? now);
  const embedded = await embedPhotoForSync(write.tableName, write.payload);
  const payload = options.keepQueuedPhoto
    ? embedded
    : await dropAlreadyQueuedPhoto(write.tableName, syncId, embedded, tx);
  const db = await executorOf(tx);
  await db.execute(
    `INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at)
     VALUES ($1, $2, $3, $4, $5, $6)`,
    [write.tableName, syncId, write.op, JSON.stringify(payload ?? {}), rowUpdatedAt, now],
  );
  await upsertRowState(
    { tableName: write.tableName, syncId, localId, rowUpdatedAt, deleted: write.op === 'delete', writerUuid: me },
    tx,
    options.cache,
  );
}

/** A write whose sync id the caller has already worked out. */
export interface KnownWrite extends TrackedWrite {
  syncId: string;
}

// One statement carries at most this much journal text: a library with pictures would otherwise
// make one call of hundreds of megabytes.
const BATCH_MAX_CHARS = 4 * 1024 * 1024;
const BATCH_MAX_ROWS = 1000;

/**
 * Journals many writes of stored rows inside `tx`, as `recordWrite` does one by one, with a few
 * statements for the lot: the row states read at once and kept in `cache`, the operations
 * inserted in order by batches. The cache must be flushed before the transaction commits.
 */
export async function recordWrites(
  writes: readonly KnownWrite[],
  tx: Transaction,
  options: { deviceUuid: string; cache: RowStateCache; keepQueuedPhoto?: boolean },
): Promise<void> {
  const now = new Date().toISOString();
  await options.cache.preload(tx, writes.map((w) => ({ tableName: w.tableName, syncId: w.syncId })));
  let batch: unknown[][] = [];
  let chars = 0;
  const insert = async () => {
    if (batch.length === 0) return;
    await tx.execute(
      `INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at)
       SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]'), json_extract(value, '$[2]'), json_extract(value, '$[3]'),
              json_extract(value, '$[4]'), json_extract(value, '$[5]')
       FROM json_each($1) ORDER BY key`,
      [JSON.stringify(batch)],
    );
    batch = [];
    chars = 0;
  };
  for (const write of writes) {
    const held = await getRowVersion(write.tableName, write.syncId, tx, options.cache);
    const rowUpdatedAt = localWriteStamp(held?.rowUpdatedAt ?? null, write.rowUpdatedAt ?? now);
    const embedded = await embedPhotoForSync(write.tableName, write.payload);
    const payload = options.keepQueuedPhoto ? embedded : await dropAlreadyQueuedPhoto(write.tableName, write.syncId, embedded, tx);
    const payloadJson = JSON.stringify(payload ?? {});
    if (batch.length > 0 && (chars + payloadJson.length > BATCH_MAX_CHARS || batch.length >= BATCH_MAX_ROWS)) await insert();
    batch.push([write.tableName, write.syncId, write.op, payloadJson, rowUpdatedAt, now]);
    chars += payloadJson.length;
    options.cache.put({
      tableName: write.tableName, syncId: write.syncId, localId: String(write.rowId), rowUpdatedAt, deleted: write.op === 'delete',
      writerUuid: options.deviceUuid,
    });
  }
  await insert();
}
