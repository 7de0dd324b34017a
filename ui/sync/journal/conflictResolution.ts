// Settling a recorded conflict. The chosen version is applied here and journaled whole, stamped
// later than both sides, so that every device ends with it; apply, journal and mark share one
// transaction, and a failure leaves the conflict open. Keeping a child journals again what is
// held here of it (ratings, daily reports, moment photos): a device that took the child's
// deletion lost them with it. Keeping another device's edit of a row deleted here builds the row
// again from what this device last journaled of it, since the edit names only what it changed.
// Keeping this device's version keeps the one the conflict shows, even if the row has changed
// here since. The choice travels marked as a settlement: settled again on another device, the
// later choice stands everywhere without a new conflict.
import { withTransaction, type Transaction } from '../../db';
import { closeSyncConflictsOfRow, getSyncConflict, markSyncConflictResolved, type SyncConflict } from './bookkeeping';
import { getDeviceUuid } from './deviceIdentity';
import type { JournalEntry } from './journalCodec';
import { enfantPayload, journalPayloadOf, payloadOfRow, SETTLEMENT_KEY, wholeRowOp } from './journalPayloads';
import { RepoMergeHandler } from './repoMerge';
import { getRowVersion, toLocalId, toSyncId } from './rowState';
import { SYNC_ID_SEPARATOR } from './syncIds';
import { localWriteStamp, parseSyncTime } from './syncTime';
import { recordWrite } from './trackWrite';

/** The conflict was closed by a later version that came from another device: nothing is left to choose. */
export class ConflictSettledElsewhereError extends Error {
  constructor() {
    super('conflit réglé sur un autre appareil');
    this.name = 'ConflictSettledElsewhereError';
  }
}

function parsePayload(text: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

// Tables whose edits name only the fields they changed.
const PARTIAL_EDIT_TABLES: ReadonlySet<string> = new Set(['enfants', 'materiel', 'photos_moment']);

/** The last form of a child deleted here, kept at its deletion, as a whole payload. */
async function deletedChildPayload(tx: Transaction, conflict: SyncConflict, myUuid: string): Promise<Record<string, unknown> | null> {
  if (conflict.tableName !== 'enfants') return null;
  const localId = await toLocalId('enfants', conflict.rowId, myUuid, tx);
  if (!localId) return null;
  const rows = await tx.select('SELECT * FROM sync_deleted_enfants WHERE id = $1', [Number(localId)]);
  return rows[0] ? enfantPayload(rows[0]) : null;
}

/**
 * The row deleted here as this device last journaled it: its journaled payloads folded in order,
 * up to the deletion. Null when none of them is kept (a row received from elsewhere, or older
 * than the journal's memory).
 */
async function lastJournaledPayload(tx: Transaction, table: string, syncId: string): Promise<Record<string, unknown> | null> {
  const ops = await tx.select<{ op: string; payload_json: string }>(
    'SELECT op, payload_json FROM sync_operations WHERE table_name = $1 AND row_id = $2 ORDER BY id',
    [table, syncId],
  );
  let row: Record<string, unknown> | null = null;
  for (const op of ops) {
    if (op.op === 'delete') continue;
    row = { ...(op.op === 'insert' ? {} : (row ?? {})), ...parsePayload(op.payload_json) };
  }
  return row;
}

/**
 * The remote side as an entry to apply. An edit of a row deleted here names only what it changed:
 * the row is built again from its last form here, with the edit on top.
 */
async function remoteEntryOf(tx: Transaction, conflict: SyncConflict, myUuid: string, settledAt: string): Promise<JournalEntry> {
  let payload = parsePayload(conflict.remotePayloadJson);
  let op = conflict.remoteOp;
  const held = await getRowVersion(conflict.tableName, conflict.rowId, tx);
  if (op !== 'delete' && held?.deleted && PARTIAL_EDIT_TABLES.has(conflict.tableName)) {
    const before = (await deletedChildPayload(tx, conflict, myUuid)) ?? (await lastJournaledPayload(tx, conflict.tableName, conflict.rowId));
    if (before) {
      payload = { ...before, ...payload };
      op = 'insert';
    }
  }
  return { sourceId: 0, tableName: conflict.tableName, rowId: conflict.rowId, op, rowUpdatedAt: settledAt, payload };
}

/**
 * This device's side as the conflict shows it, as an entry to apply; null when the row is still
 * held as it was then.
 */
async function localEntryOf(tx: Transaction, conflict: SyncConflict, myUuid: string, settledAt: string): Promise<JournalEntry | null> {
  const held = await getRowVersion(conflict.tableName, conflict.rowId, tx);
  if ((held?.rowUpdatedAt ?? '') === conflict.localUpdatedAt) return null;
  const entry = { sourceId: 0, tableName: conflict.tableName, rowId: conflict.rowId, rowUpdatedAt: settledAt };
  let shown: unknown;
  try {
    shown = JSON.parse(conflict.localPayloadJson);
  } catch {
    return null;
  }
  if (shown === null) return { ...entry, op: 'delete', payload: {} };
  if (typeof shown !== 'object' || Array.isArray(shown)) return null;
  const payload = await payloadOfRow(tx, conflict.tableName, shown as Record<string, unknown>, myUuid);
  return payload ? { ...entry, op: wholeRowOp(conflict.tableName), payload } : null;
}

/**
 * Journals again, whole, the ratings, daily reports and moment photos of a child held here, each
 * under its own time (just after it): a later version written elsewhere, which may be waiting here
 * for the child, still wins over it.
 */
async function journalChildRows(tx: Transaction, enfantId: number, childSyncId: string, myUuid: string): Promise<void> {
  const at = async (table: string, syncId: string) => (await getRowVersion(table, syncId, tx))?.rowUpdatedAt ?? new Date().toISOString();
  const join = (...parts: (string | number)[]) => parts.join(SYNC_ID_SEPARATOR);
  const ratings = await tx.select<{ planning_date: string; plage_id: number }>(
    'SELECT planning_date, plage_id FROM ratings WHERE enfant_id = $1 ORDER BY id',
    [enfantId],
  );
  for (const r of ratings) {
    const syncId = join(childSyncId, r.planning_date, r.plage_id);
    await journalWhole(tx, 'ratings', syncId, myUuid, await at('ratings', syncId));
  }
  const reports = await tx.select<{ date: string }>('SELECT date FROM comptes_rendus_jour WHERE enfant_id = $1 ORDER BY id', [enfantId]);
  for (const r of reports) {
    const syncId = join(childSyncId, r.date);
    await journalWhole(tx, 'comptes_rendus_jour', syncId, myUuid, await at('comptes_rendus_jour', syncId));
  }
  const photos = await tx.select<{ id: number }>('SELECT id FROM photos_moment WHERE enfant_id = $1 ORDER BY id', [enfantId]);
  for (const p of photos) {
    const syncId = await toSyncId('photos_moment', String(p.id), myUuid, tx);
    await journalWhole(tx, 'photos_moment', String(p.id), myUuid, await at('photos_moment', syncId), syncId);
  }
}

/** Journals the row as it stands here, whole (its deletion when it is gone); answers whether it stands. */
async function journalWhole(tx: Transaction, tableName: string, localId: string, myUuid: string, at: string, syncId?: string): Promise<boolean> {
  const id = syncId ?? (await toSyncId(tableName, localId, myUuid, tx));
  const payload = localId === '' ? null : await journalPayloadOf(tx, tableName, id, localId, myUuid);
  await recordWrite(
    {
      tableName,
      rowId: localId,
      op: payload ? wholeRowOp(tableName) : 'delete',
      payload: { ...(payload ?? {}), [SETTLEMENT_KEY]: true },
      rowUpdatedAt: at,
    },
    tx,
    // Whole, picture included: a device that dropped the row's earlier entries (edits that came
    // after its own deletion of the row) rebuilds the row from this one alone.
    { syncId: id, deviceUuid: myUuid, keepQueuedPhoto: true },
  );
  return payload !== null;
}

export async function resolveSyncConflict(id: number, choice: 'local' | 'remote'): Promise<void> {
  // Read before the transaction: inside it the settings may only be reached through `tx`.
  const myUuid = await getDeviceUuid();
  await withTransaction(async (tx) => {
    const conflict = await getSyncConflict(id, tx);
    if (!conflict) return;
    if (conflict.resolvedAt !== null) {
      if (conflict.resolution === null) throw new ConflictSettledElsewhereError();
      return;
    }
    const { tableName, rowId } = conflict;
    // Later than both sides and than the version held now, whatever the clocks that wrote them.
    const held = (await getRowVersion(tableName, rowId, tx))?.rowUpdatedAt ?? null;
    const latest = [conflict.remoteUpdatedAt, conflict.localUpdatedAt, held].reduce<string | null>(
      (a, b) => ((parseSyncTime(b) ?? -Infinity) > (parseSyncTime(a) ?? -Infinity) ? b : a),
      null,
    );
    const settledAt = localWriteStamp(latest, new Date().toISOString());
    const chosen =
      choice === 'remote' ? await remoteEntryOf(tx, conflict, myUuid, settledAt) : await localEntryOf(tx, conflict, myUuid, settledAt);
    if (chosen) await new RepoMergeHandler(myUuid, tx).applyRemote(chosen, myUuid);
    const localId = (await toLocalId(tableName, rowId, myUuid, tx)) ?? '';
    const stands = await journalWhole(tx, tableName, localId, myUuid, settledAt, rowId);
    if (stands && tableName === 'enfants') await journalChildRows(tx, Number(localId), rowId, myUuid);
    await closeSyncConflictsOfRow(tableName, rowId, tx);
    await markSyncConflictResolved(id, choice, tx);
  });
}
