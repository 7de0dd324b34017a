// Entries that name what has not arrived here yet (a rating before its child, an update before
// the row's insert). With more than one other device, files can arrive in any order; such an
// entry waits here and is tried again after every pull, until what it waits for arrives, turns
// out to be deleted, or 30 days have passed. An entry of a child deleted here (a phone's rating
// or photo of the day) waits while the child's copy is kept aside, that is until the deletion is
// settled: a child kept after all takes it, and sends it on again (see `DELETED_CHILD_WAIT`).
import type { Transaction } from '../../db';
import type { JournalEntry } from './journalCodec';

/**
 * The wait of an entry for a child deleted here whose copy is kept aside. Applied once the child
 * is kept after all, such an entry is journaled again: a device that took the deletion may have
 * dropped the child's ratings, reports and photos with it (the entry's writer too), and the
 * erasing computer dropped the entry itself.
 */
export const DELETED_CHILD_WAIT = 'enfants-deleted-here';

/** The table whose row state an entry waits on. */
const WAITED_TABLE = `CASE wait_table WHEN '${DELETED_CHILD_WAIT}' THEN 'enfants' ELSE wait_table END`;

/** Whether a child sync id names a child deleted here whose copy is kept aside. */
async function childKeptAside(tx: Transaction, childSyncId: string): Promise<boolean> {
  const rows = await tx.select(
    `SELECT 1 FROM sync_row_state s JOIN sync_deleted_enfants k ON CAST(k.id AS TEXT) = s.local_id
     WHERE s.table_name = 'enfants' AND s.sync_id = $1`,
    [childSyncId],
  );
  return rows.length > 0;
}

export const DEFERRED_MAX_AGE_DAYS = 30;
const DAY_MS = 24 * 60 * 60 * 1000;

export interface DeferredEntry {
  id: number;
  sourceDevice: string;
  entry: JournalEntry;
  waitTable: string;
  waitSyncId: string;
  deferredAt: string;
}

export async function deferEntry(
  tx: Transaction,
  entry: JournalEntry,
  sourceDevice: string,
  waitTable: string,
  waitSyncId: string,
): Promise<void> {
  if (waitTable === 'enfants' && entry.tableName !== 'enfants' && (await childKeptAside(tx, waitSyncId))) waitTable = DELETED_CHILD_WAIT;
  await tx.execute(
    `INSERT INTO sync_deferred_entries
       (source_device, table_name, row_id, op, row_updated_at, payload_json, wait_table, wait_sync_id, deferred_at)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)`,
    [sourceDevice, entry.tableName, entry.rowId, entry.op, entry.rowUpdatedAt, JSON.stringify(entry.payload ?? {}),
      waitTable, waitSyncId, new Date().toISOString()],
  );
}

interface DeferredRow {
  id: number;
  source_device: string;
  table_name: string;
  row_id: string;
  op: JournalEntry['op'];
  row_updated_at: string;
  payload_json: string;
  wait_table: string;
  wait_sync_id: string;
  deferred_at: string;
}

/**
 * Drops the entries too old to wait, or waiting for a row deleted for good (a child's deletion
 * whose copy is no longer kept aside); answers the others in arrival order.
 */
export async function takeLiveDeferredEntries(tx: Transaction): Promise<DeferredEntry[]> {
  const cutoff = new Date(Date.now() - DEFERRED_MAX_AGE_DAYS * DAY_MS).toISOString();
  await tx.execute(
    `DELETE FROM sync_deferred_entries WHERE deferred_at < $1 OR EXISTS (
       SELECT 1 FROM sync_row_state s
       WHERE s.table_name = (SELECT ${WAITED_TABLE}) AND s.sync_id = sync_deferred_entries.wait_sync_id
         AND s.deleted = 1
         AND NOT (s.table_name = 'enfants' AND EXISTS (SELECT 1 FROM sync_deleted_enfants k WHERE CAST(k.id AS TEXT) = s.local_id)))`,
    [cutoff],
  );
  const rows = await tx.select<DeferredRow>('SELECT * FROM sync_deferred_entries ORDER BY id ASC');
  return rows.map((r) => ({
    id: r.id,
    sourceDevice: r.source_device,
    waitTable: r.wait_table,
    waitSyncId: r.wait_sync_id,
    deferredAt: r.deferred_at,
    entry: {
      sourceId: 0,
      tableName: r.table_name,
      rowId: r.row_id,
      op: r.op,
      rowUpdatedAt: r.row_updated_at,
      payload: JSON.parse(r.payload_json) as unknown,
    },
  }));
}

export async function forgetDeferredEntry(tx: Transaction, id: number): Promise<void> {
  await tx.execute('DELETE FROM sync_deferred_entries WHERE id = $1', [id]);
}
