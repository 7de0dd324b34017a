// What sync keeps of a deleted child beside the live tables: the last form of the child and the
// ratings, daily reports and moment photos that went with it (sync_deleted_*), so that a deletion
// meeting another device's edit can still be settled by keeping the child. The database sets them
// aside only while a cloud connection is stored. They serve while a device may still send an edit
// made before it read the deletion: once no conflict about them is open and every other device
// has read this one's journal, or after 30 days, they go; a disconnection drops them all.
//
// Erasing a child ("supprimer définitivement") leaves nothing of it in the database: besides its
// rows and these copies, the conflicts and waiting entries that name it, and what the journal
// kept of its earlier changes. Only the deletion itself stays, to reach the other devices, with
// the bare sync ids of the row states, which name nobody.
import { executorOf, type Transaction } from '../../db';
import { DELETED_CHILD_WAIT } from './deferredEntries';
import { DEVICE_UUID_SETTINGS_KEY } from './deviceIdentity';
import { SYNC_ID_SEPARATOR } from './syncIds';

export const KEPT_ASIDE_MAX_AGE_DAYS = 30;
const DAY_MS = 24 * 60 * 60 * 1000;

const KEPT_ASIDE_TABLES = ['sync_deleted_ratings', 'sync_deleted_comptes_rendus', 'sync_deleted_photos_moment'] as const;

/** The sync ids a local child is known under here (several after an adoption). */
async function childSyncIds(tx: Transaction, enfantId: number): Promise<string[]> {
  const ids = new Set(
    (
      await tx.select<{ sync_id: string }>("SELECT sync_id FROM sync_row_state WHERE table_name = 'enfants' AND local_id = $1", [
        String(enfantId),
      ])
    ).map((r) => r.sync_id),
  );
  const device = (await tx.select<{ value: string | null }>('SELECT value FROM settings WHERE key = $1', [DEVICE_UUID_SETTINGS_KEY]))[0]
    ?.value;
  if (device) ids.add(`${device}:${enfantId}`);
  return [...ids];
}

/**
 * Removes, inside the erasure's transaction, every trace of the child that sync holds, but the
 * deletion just journaled. Runs after the child's own rows are deleted.
 */
export async function eraseChildTraces(tx: Transaction, enfantId: number): Promise<void> {
  await tx.execute('DELETE FROM sync_deleted_enfants WHERE id = $1', [enfantId]);
  for (const table of KEPT_ASIDE_TABLES) await tx.execute(`DELETE FROM ${table} WHERE enfant_id = $1`, [enfantId]);
  for (const syncId of await childSyncIds(tx, enfantId)) {
    // Its own rows, those keyed by it (ratings, daily reports), and those naming it in their
    // payload (moment photos, a conflict's local side holds the local child id instead).
    // (A child's sync id may also be a material's or a photo's: the table is part of the name.)
    const names = `((table_name = 'enfants' AND row_id = $1)
      OR (table_name IN ('ratings', 'comptes_rendus_jour') AND substr(row_id, 1, length($1) + 1) = $1 || '${SYNC_ID_SEPARATOR}'))`;
    const mentions = (column: string) => `instr(${column}, '"enfant_sync_id":' || json_quote($1)) > 0`;
    await tx.execute(
      `DELETE FROM sync_operations WHERE op <> 'delete' AND (${names} OR (table_name = 'photos_moment' AND ${mentions('payload_json')}))`,
      [syncId],
    );
    await tx.execute(
      `DELETE FROM sync_conflicts WHERE ${names} OR (table_name = 'photos_moment' AND (${mentions('remote_payload_json')}
         OR json_extract(CASE WHEN json_valid(local_payload_json) THEN local_payload_json END, '$.enfant_id') = $2))`,
      [syncId, enfantId],
    );
    await tx.execute(
      `DELETE FROM sync_deferred_entries WHERE ${names} OR (wait_table IN ('enfants', '${DELETED_CHILD_WAIT}') AND wait_sync_id = $1)
         OR (table_name = 'photos_moment' AND ${mentions('payload_json')})`,
      [syncId],
    );
  }
}

/**
 * Drops the copies no longer needed: those no open conflict names, once every other device has
 * read this one's journal (`journalReadByAll`), and any older than 30 days. The child's copy goes
 * first; what went with a child goes with its copy.
 */
export async function pruneKeptAside(journalReadByAll: boolean, tx?: Transaction): Promise<void> {
  const db = await executorOf(tx);
  const cutoff = new Date(Date.now() - KEPT_ASIDE_MAX_AGE_DAYS * DAY_MS).toISOString();
  const due = `(kept_at IS NULL OR kept_at < $1 OR $2 = 1)`;
  const acked = journalReadByAll ? 1 : 0;
  await db.execute(
    `DELETE FROM sync_deleted_enfants WHERE ${due} AND NOT EXISTS (
       SELECT 1 FROM sync_conflicts c JOIN sync_row_state s ON s.table_name = 'enfants' AND s.local_id = CAST(sync_deleted_enfants.id AS TEXT)
       WHERE c.resolved_at IS NULL
         AND (c.row_id = s.sync_id OR substr(c.row_id, 1, length(s.sync_id) + 1) = s.sync_id || '${SYNC_ID_SEPARATOR}'))`,
    [cutoff, acked],
  );
  for (const table of KEPT_ASIDE_TABLES) {
    await db.execute(`DELETE FROM ${table} WHERE ${due} AND enfant_id NOT IN (SELECT id FROM sync_deleted_enfants)`, [cutoff, acked]);
  }
}

/** Drops every copy once no connection is left: there is then no conflict to settle. */
export async function dropKeptAsideUnlessSyncing(tx?: Transaction): Promise<void> {
  const db = await executorOf(tx);
  for (const table of ['sync_deleted_enfants', ...KEPT_ASIDE_TABLES]) {
    await db.execute(`DELETE FROM ${table} WHERE NOT EXISTS (SELECT 1 FROM cloud_credentials)`);
  }
}
