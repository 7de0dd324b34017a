// Data access to the sync bookkeeping: the outbox of journaled operations, the conflicts waiting
// for the user, and how far the other devices' journal files have been read. Database failures
// reach the caller.
import { executorOf, type Transaction } from '../../db';
import { parseSyncTime } from './syncTime';
import type { SyncOp } from './trackWrite';

export interface PendingSyncOperation {
  id: number;
  tableName: string;
  rowId: string;
  op: 'insert' | 'update' | 'delete';
  payloadJson: string;
  rowUpdatedAt: string;
  createdAt: string;
  syncedAt: string | null;
}

export interface SyncConflict {
  id: number;
  tableName: string;
  rowId: string;
  localPayloadJson: string;
  remotePayloadJson: string;
  localUpdatedAt: string;
  remoteUpdatedAt: string;
  detectedAt: string;
  resolvedAt: string | null;
  resolution: 'local' | 'remote' | null;
  /** The operation of the remote side. */
  remoteOp: SyncOp;
}

export interface JournalCursor {
  /** A segment's file name, or the device id of a legacy single-file journal. */
  deviceUuid: string;
  lastOffset: number;
  lastSeenAt: string;
}

const DAY_MS = 24 * 60 * 60 * 1000;

const now = () => new Date().toISOString();

/** "$first, $first+1, …" for one placeholder per value. */
function placeholders(count: number, first: number): string {
  return Array.from({ length: count }, (_, i) => `$${first + i}`).join(', ');
}

const OPERATION_COLUMNS = 'id, table_name, row_id, op, payload_json, row_updated_at, created_at, synced_at';

interface OperationRow {
  id: number;
  table_name: string;
  row_id: string;
  op: PendingSyncOperation['op'];
  payload_json: string;
  row_updated_at: string;
  created_at: string;
  synced_at: string | null;
}

const toOperation = (r: OperationRow): PendingSyncOperation => ({
  id: r.id,
  tableName: r.table_name,
  rowId: r.row_id,
  op: r.op,
  payloadJson: r.payload_json,
  rowUpdatedAt: r.row_updated_at,
  createdAt: r.created_at,
  syncedAt: r.synced_at,
});

const CONFLICT_COLUMNS =
  'id, table_name, row_id, local_payload_json, remote_payload_json, local_updated_at, remote_updated_at, detected_at, resolved_at, resolution, remote_op';

interface ConflictRow {
  id: number;
  table_name: string;
  row_id: string;
  local_payload_json: string;
  remote_payload_json: string;
  local_updated_at: string;
  remote_updated_at: string;
  detected_at: string;
  resolved_at: string | null;
  resolution: SyncConflict['resolution'];
  remote_op: SyncOp;
}

const toConflict = (r: ConflictRow): SyncConflict => ({
  id: r.id,
  tableName: r.table_name,
  rowId: r.row_id,
  localPayloadJson: r.local_payload_json,
  remotePayloadJson: r.remote_payload_json,
  localUpdatedAt: r.local_updated_at,
  remoteUpdatedAt: r.remote_updated_at,
  detectedAt: r.detected_at,
  resolvedAt: r.resolved_at,
  resolution: r.resolution,
  remoteOp: r.remote_op,
});

// --- outbox ----------------------------------------------------------------------------------

/**
 * How much payload text one listing of the outbox carries: an answer of the host stops at 32 MiB of
 * text (a payload's quotes are escaped there), and a journal segment takes 8 MiB at most, so this
 * much always fills a segment. Operations with photos would otherwise make a listing too large.
 */
export const PENDING_LIST_MAX_CHARS = 12 * 1024 * 1024;

/**
 * The pending operations in push order, at most `limit`, and only the first ones whose payloads
 * come to `PENDING_LIST_MAX_CHARS` (the first operation always).
 */
export async function listPendingSyncOperations(limit = 1000, tx?: Transaction): Promise<PendingSyncOperation[]> {
  const db = await executorOf(tx);
  const rows = await db.select<OperationRow>(
    `SELECT ${OPERATION_COLUMNS} FROM (
       SELECT ${OPERATION_COLUMNS},
              sum(length(payload_json)) OVER (ORDER BY id) - length(payload_json) AS chars_before
       FROM sync_operations WHERE synced_at IS NULL ORDER BY id ASC LIMIT $1)
     WHERE chars_before < $2 ORDER BY id ASC`,
    [limit, PENDING_LIST_MAX_CHARS],
  );
  return rows.map(toOperation);
}

export async function countPendingSyncOperations(tx?: Transaction): Promise<number> {
  const db = await executorOf(tx);
  const rows = await db.select<{ n: number }>('SELECT count(*) AS n FROM sync_operations WHERE synced_at IS NULL');
  return rows[0].n;
}

export async function markSyncOperationsSynced(ids: number[], tx?: Transaction): Promise<void> {
  if (ids.length === 0) return;
  const db = await executorOf(tx);
  await db.execute(`UPDATE sync_operations SET synced_at = $1 WHERE id IN (${placeholders(ids.length, 2)})`, [
    now(),
    ...ids,
  ]);
}

/** Deletes the operations pushed more than `days` days ago; answers how many. */
export async function purgeSyncedOperations(days = 30, tx?: Transaction): Promise<number> {
  const cutoff = new Date(Date.now() - days * DAY_MS).toISOString();
  const db = await executorOf(tx);
  const result = await db.execute('DELETE FROM sync_operations WHERE synced_at IS NOT NULL AND synced_at < $1', [
    cutoff,
  ]);
  return result.rowsAffected;
}

// --- conflicts -------------------------------------------------------------------------------

/** Records a remote change that lost against the local row; answers its id. */
export async function insertSyncConflict(
  tableName: string,
  rowId: string,
  localPayloadJson: string,
  remotePayloadJson: string,
  localUpdatedAt: string,
  remoteUpdatedAt: string,
  remoteOp: SyncOp = 'update',
  tx?: Transaction,
): Promise<number> {
  const db = await executorOf(tx);
  const result = await db.execute(
    `INSERT INTO sync_conflicts
       (table_name, row_id, local_payload_json, remote_payload_json, local_updated_at, remote_updated_at, detected_at, remote_op)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8)`,
    [tableName, rowId, localPayloadJson, remotePayloadJson, localUpdatedAt, remoteUpdatedAt, now(), remoteOp],
  );
  return result.lastInsertId;
}

/** A losing change to record: the row held here (its stored columns) against the change that lost. */
export interface LosingChange {
  tableName: string;
  rowId: string;
  localPayloadJson: string;
  localUpdatedAt: string;
  remotePayloadJson: string;
  remoteUpdatedAt: string;
  remoteOp: SyncOp;
}

/**
 * Records a losing change as the row's one open conflict: a row that already has one gets its
 * local side brought up to date, and its other side replaced when this change is the later one
 * (at equal times the newer arrival). Answers the conflict's id.
 */
export async function recordOpenSyncConflict(change: LosingChange, tx?: Transaction): Promise<number> {
  const db = await executorOf(tx);
  const open = await db.select<{ id: number; remote_updated_at: string }>(
    'SELECT id, remote_updated_at FROM sync_conflicts WHERE table_name = $1 AND row_id = $2 AND resolved_at IS NULL ORDER BY id DESC',
    [change.tableName, change.rowId],
  );
  if (open.length === 0) {
    return insertSyncConflict(
      change.tableName, change.rowId, change.localPayloadJson, change.remotePayloadJson, change.localUpdatedAt,
      change.remoteUpdatedAt, change.remoteOp, tx,
    );
  }
  const [card, ...extra] = open;
  // Several open cards for one row were possible before: the newest one stays.
  for (const other of extra) await db.execute('UPDATE sync_conflicts SET resolved_at = $1 WHERE id = $2', [now(), other.id]);
  const later = (parseSyncTime(change.remoteUpdatedAt) ?? -Infinity) >= (parseSyncTime(card.remote_updated_at) ?? -Infinity);
  await db.execute(
    `UPDATE sync_conflicts SET local_payload_json = $2, local_updated_at = $3, detected_at = $4,
       remote_payload_json = CASE WHEN $5 THEN $6 ELSE remote_payload_json END,
       remote_updated_at = CASE WHEN $5 THEN $7 ELSE remote_updated_at END,
       remote_op = CASE WHEN $5 THEN $8 ELSE remote_op END
     WHERE id = $1`,
    [card.id, change.localPayloadJson, change.localUpdatedAt, now(), later ? 1 : 0, change.remotePayloadJson,
      change.remoteUpdatedAt, change.remoteOp],
  );
  return card.id;
}

/**
 * Closes the open conflicts of a row without a choice of this device: a later version of the row
 * has been applied here (settled on another device, or changed again there). Answers how many.
 */
export async function closeSyncConflictsOfRow(tableName: string, rowId: string, tx?: Transaction): Promise<number> {
  const db = await executorOf(tx);
  const result = await db.execute(
    'UPDATE sync_conflicts SET resolved_at = $1 WHERE table_name = $2 AND row_id = $3 AND resolved_at IS NULL',
    [now(), tableName, rowId],
  );
  return result.rowsAffected;
}

/** The conflicts the user has not settled, newest first. */
export async function listUnresolvedSyncConflicts(tx?: Transaction): Promise<SyncConflict[]> {
  const db = await executorOf(tx);
  const rows = await db.select<ConflictRow>(
    `SELECT ${CONFLICT_COLUMNS} FROM sync_conflicts WHERE resolved_at IS NULL ORDER BY detected_at DESC, id DESC`,
  );
  return rows.map(toConflict);
}

export async function getSyncConflict(id: number, tx?: Transaction): Promise<SyncConflict | null> {
  const db = await executorOf(tx);
  const rows = await db.select<ConflictRow>(`SELECT ${CONFLICT_COLUMNS} FROM sync_conflicts WHERE id = $1`, [id]);
  return rows.length > 0 ? toConflict(rows[0]) : null;
}

export async function markSyncConflictResolved(id: number, resolution: 'local' | 'remote', tx?: Transaction): Promise<void> {
  const db = await executorOf(tx);
  await db.execute('UPDATE sync_conflicts SET resolved_at = $1, resolution = $2 WHERE id = $3', [
    now(),
    resolution,
    id,
  ]);
}

// --- read cursors ----------------------------------------------------------------------------

/** How far the journal file `key` has been read; 0 when it never was. */
export async function getJournalCursor(key: string, tx?: Transaction): Promise<number> {
  const db = await executorOf(tx);
  const rows = await db.select<{ last_offset: number }>(
    'SELECT last_offset FROM cloud_journal_cursors WHERE device_uuid = $1',
    [key],
  );
  return rows[0]?.last_offset ?? 0;
}

export async function setJournalCursor(key: string, offset: number, tx?: Transaction): Promise<void> {
  const db = await executorOf(tx);
  await db.execute(
    `INSERT INTO cloud_journal_cursors (device_uuid, last_offset, last_seen_at) VALUES ($1, $2, $3)
     ON CONFLICT(device_uuid) DO UPDATE SET last_offset = excluded.last_offset, last_seen_at = excluded.last_seen_at`,
    [key, offset, now()],
  );
}

/** Deletes the cursors of `keys`; answers how many there were. */
export async function deleteJournalCursors(keys: string[], tx?: Transaction): Promise<number> {
  if (keys.length === 0) return 0;
  const db = await executorOf(tx);
  const result = await db.execute(
    `DELETE FROM cloud_journal_cursors WHERE device_uuid IN (${placeholders(keys.length, 1)})`,
    keys,
  );
  return result.rowsAffected;
}

/** Every cursor, the most recently written first. */
export async function listJournalCursors(tx?: Transaction): Promise<JournalCursor[]> {
  const db = await executorOf(tx);
  const rows = await db.select<{ device_uuid: string; last_offset: number; last_seen_at: string }>(
    'SELECT device_uuid, last_offset, last_seen_at FROM cloud_journal_cursors ORDER BY last_seen_at DESC',
  );
  return rows.map((r) => ({ deviceUuid: r.device_uuid, lastOffset: r.last_offset, lastSeenAt: r.last_seen_at }));
}
