// The map between a synced row's sync id (the same on every device) and this device's key of the
// row, with the row's last-writer time. Rows of the natural-key tables are their own sync id;
// the others carry the id of the device that created them, because two devices can hand out the
// same AUTOINCREMENT id to different rows.
import { executorOf, flushQueuedWrites, queueWrite, type Transaction } from '../../db';

export const NATURAL_KEY_TABLES: ReadonlySet<string> = new Set([
  'planning',
  'profil_am',
  'ratings',
  'comptes_rendus_jour',
  'settings',
]);

export interface RowState {
  tableName: string;
  syncId: string;
  localId: string;
  rowUpdatedAt: string;
  deleted: boolean;
  /** The device that wrote this version; none when not known (a state from before it was kept). */
  writerUuid?: string | null;
}

/**
 * The sync id of a local row: an adopted or received row keeps the id it arrived with. After an
 * adoption two states can name the same local row; the live, most recently written one is taken.
 */
export async function toSyncId(tableName: string, localId: string, deviceId: string, tx?: Transaction): Promise<string> {
  if (NATURAL_KEY_TABLES.has(tableName)) return localId;
  const db = await executorOf(tx);
  const rows = await db.select<{ sync_id: string }>(
    `SELECT sync_id FROM sync_row_state WHERE table_name = $1 AND local_id = $2
     ORDER BY deleted ASC, row_updated_at DESC LIMIT 1`,
    [tableName, localId],
  );
  return rows[0]?.sync_id ?? `${deviceId}:${localId}`;
}

/** This device's key of a sync id, or null when the row is unknown here. */
export async function toLocalId(
  tableName: string,
  syncId: string,
  deviceId: string,
  tx?: Transaction,
  cache?: RowStateCache,
): Promise<string | null> {
  if (NATURAL_KEY_TABLES.has(tableName)) return syncId;
  const held = await heldLocalId(tableName, syncId, tx, cache);
  if (held !== null) return held;
  // A row created here: its local id is in the sync id, even after the row was deleted. The
  // state comes first: a database restored from another computer maps this computer's older
  // rows to local ids of its own.
  const ownPrefix = `${deviceId}:`;
  return syncId.startsWith(ownPrefix) ? syncId.slice(ownPrefix.length) : null;
}

async function heldLocalId(tableName: string, syncId: string, tx?: Transaction, cache?: RowStateCache): Promise<string | null> {
  if (cache && tx) return (await cache.get(tx, tableName, syncId))?.localId ?? null;
  const db = await executorOf(tx);
  const rows = await db.select<{ local_id: string }>(
    'SELECT local_id FROM sync_row_state WHERE table_name = $1 AND sync_id = $2',
    [tableName, syncId],
  );
  return rows[0]?.local_id ?? null;
}

/** The last-writer time recorded for a row, or null when there is none. */
export async function getRowUpdatedAt(tableName: string, syncId: string, tx?: Transaction): Promise<string | null> {
  return (await getRowVersion(tableName, syncId, tx))?.rowUpdatedAt ?? null;
}

/** The time of the version a row holds here and the device that wrote it (unknown before writers were kept). */
export interface RowVersion {
  rowUpdatedAt: string;
  writerUuid: string | null;
  /** The version held is a deletion. */
  deleted: boolean;
}

/** The version a row holds here, or null when there is no state. */
export async function getRowVersion(
  tableName: string,
  syncId: string,
  tx?: Transaction,
  cache?: RowStateCache,
): Promise<RowVersion | null> {
  if (cache && tx) return cache.get(tx, tableName, syncId);
  const db = await executorOf(tx);
  const rows = await db.select<{ row_updated_at: string; writer_uuid: string | null; deleted: number }>(
    'SELECT row_updated_at, writer_uuid, deleted FROM sync_row_state WHERE table_name = $1 AND sync_id = $2',
    [tableName, syncId],
  );
  const row = rows[0];
  return row ? { rowUpdatedAt: row.row_updated_at, writerUuid: row.writer_uuid, deleted: row.deleted === 1 } : null;
}

const UPSERT_STATE_SQL = `INSERT INTO sync_row_state (table_name, sync_id, local_id, row_updated_at, deleted, writer_uuid)
     VALUES ($1, $2, $3, $4, $5, $6)
     ON CONFLICT(table_name, sync_id) DO UPDATE SET
       local_id = excluded.local_id, row_updated_at = excluded.row_updated_at, deleted = excluded.deleted,
       writer_uuid = excluded.writer_uuid`;

export async function upsertRowState(state: RowState, tx?: Transaction, cache?: RowStateCache): Promise<void> {
  if (cache) return cache.put(state);
  const db = await executorOf(tx);
  await db.execute(UPSERT_STATE_SQL, [
    state.tableName, state.syncId, state.localId, state.rowUpdatedAt, state.deleted ? 1 : 0, state.writerUuid ?? null,
  ]);
}

type CachedState = RowVersion & { localId: string };

const keyOf = (tableName: string, syncId: string) => `${tableName}\u0000${syncId}`;

const STATE_COLUMNS = 'table_name, sync_id, local_id, row_updated_at, deleted, writer_uuid';

interface StateRow {
  table_name: string;
  sync_id: string;
  local_id: string;
  row_updated_at: string;
  deleted: number;
  writer_uuid: string | null;
}

/**
 * The row states one merge transaction reads and writes, held in memory: read in one query for a
 * whole journal file, written back in one batch before the transaction commits (`flush`).
 * Every read of a row state inside that transaction must go through it.
 */
export class RowStateCache {
  private readonly states = new Map<string, CachedState | null>();
  private readonly written = new Map<string, RowState>();

  /** Reads the states of these rows in one query. */
  async preload(tx: Transaction, rows: readonly { tableName: string; syncId: string }[]): Promise<void> {
    const wanted = rows.filter((r) => !this.states.has(keyOf(r.tableName, r.syncId)));
    if (wanted.length === 0) return;
    for (const r of wanted) this.states.set(keyOf(r.tableName, r.syncId), null);
    const found = await tx.select<StateRow>(
      `SELECT ${STATE_COLUMNS} FROM sync_row_state WHERE (table_name, sync_id) IN (
         SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]') FROM json_each($1))`,
      [JSON.stringify(wanted.map((r) => [r.tableName, r.syncId]))],
    );
    for (const row of found) this.remember(row);
  }

  async get(tx: Transaction, tableName: string, syncId: string): Promise<CachedState | null> {
    const key = keyOf(tableName, syncId);
    if (!this.states.has(key)) {
      this.states.set(key, null);
      const rows = await tx.select<StateRow>(`SELECT ${STATE_COLUMNS} FROM sync_row_state WHERE table_name = $1 AND sync_id = $2`, [
        tableName, syncId,
      ]);
      if (rows[0]) this.remember(rows[0]);
    }
    return this.states.get(key) ?? null;
  }

  put(state: RowState): void {
    const key = keyOf(state.tableName, state.syncId);
    this.states.set(key, {
      localId: state.localId, rowUpdatedAt: state.rowUpdatedAt, deleted: state.deleted, writerUuid: state.writerUuid ?? null,
    });
    this.written.set(key, state);
  }

  /** Drops what was read and put since the last flush (after a rollback to a savepoint). */
  forget(): void {
    this.states.clear();
    this.written.clear();
  }

  /**
   * Writes the states put since the last flush: queued as runs of one upsert, sent in one batch
   * with the writes queued before them.
   */
  async flush(tx: Transaction): Promise<void> {
    const states = [...this.written.values()];
    this.written.clear();
    for (const s of states) {
      await queueWrite(tx, UPSERT_STATE_SQL, [s.tableName, s.syncId, s.localId, s.rowUpdatedAt, s.deleted ? 1 : 0, s.writerUuid ?? null]);
    }
    await flushQueuedWrites(tx);
  }

  private remember(row: StateRow): void {
    this.states.set(keyOf(row.table_name, row.sync_id), {
      localId: row.local_id, rowUpdatedAt: row.row_updated_at, deleted: row.deleted === 1, writerUuid: row.writer_uuid,
    });
  }
}
