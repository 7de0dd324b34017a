// The map between a synced row's sync id (the same on every device) and this device's key of the
// row, with the row's last-writer time. Rows of the natural-key tables are their own sync id;
// the others carry the id of the device that created them, because two devices can hand out the
// same AUTOINCREMENT id to different rows.
import { executorOf, type Transaction } from '../db';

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
export async function toLocalId(tableName: string, syncId: string, deviceId: string, tx?: Transaction): Promise<string | null> {
  if (NATURAL_KEY_TABLES.has(tableName)) return syncId;
  const db = await executorOf(tx);
  const rows = await db.select<{ local_id: string }>(
    'SELECT local_id FROM sync_row_state WHERE table_name = $1 AND sync_id = $2',
    [tableName, syncId],
  );
  if (rows[0]) return rows[0].local_id;
  // A row created here: its local id is in the sync id, even after the row was deleted. The
  // state comes first: a database restored from another computer maps this computer's older
  // rows to local ids of its own.
  const ownPrefix = `${deviceId}:`;
  return syncId.startsWith(ownPrefix) ? syncId.slice(ownPrefix.length) : null;
}

/** The last-writer time recorded for a row, or null when there is none. */
export async function getRowUpdatedAt(tableName: string, syncId: string, tx?: Transaction): Promise<string | null> {
  return (await getRowVersion(tableName, syncId, tx))?.rowUpdatedAt ?? null;
}

/** The time of the version a row holds here and the device that wrote it (unknown before writers were kept). */
export interface RowVersion {
  rowUpdatedAt: string;
  writerUuid: string | null;
}

/** The version a row holds here, or null when there is no state. */
export async function getRowVersion(tableName: string, syncId: string, tx?: Transaction): Promise<RowVersion | null> {
  const db = await executorOf(tx);
  const rows = await db.select<{ row_updated_at: string; writer_uuid: string | null }>(
    'SELECT row_updated_at, writer_uuid FROM sync_row_state WHERE table_name = $1 AND sync_id = $2',
    [tableName, syncId],
  );
  return rows[0] ? { rowUpdatedAt: rows[0].row_updated_at, writerUuid: rows[0].writer_uuid } : null;
}

export async function upsertRowState(state: RowState, tx?: Transaction): Promise<void> {
  const db = await executorOf(tx);
  await db.execute(
    `INSERT INTO sync_row_state (table_name, sync_id, local_id, row_updated_at, deleted, writer_uuid)
     VALUES ($1, $2, $3, $4, $5, $6)
     ON CONFLICT(table_name, sync_id) DO UPDATE SET
       local_id = excluded.local_id, row_updated_at = excluded.row_updated_at, deleted = excluded.deleted,
       writer_uuid = excluded.writer_uuid`,
    [state.tableName, state.syncId, state.localId, state.rowUpdatedAt, state.deleted ? 1 : 0, state.writerUuid ?? null],
  );
}
