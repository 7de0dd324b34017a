// Settling a recorded conflict. The chosen version is applied here and journaled whole with the
// settlement's time, so that every device ends with it; apply, journal and mark share one
// transaction, and a failure leaves the conflict open.
import { withTransaction } from '../db';
import { getSyncConflict, markSyncConflictResolved } from './bookkeeping';
import { getDeviceUuid } from './deviceIdentity';
import { journalPayloadOf, wholeRowOp } from './journalPayloads';
import { RepoMergeHandler } from './repoMerge';
import { toLocalId } from './rowState';
import { recordWrite } from './trackWrite';

function parsePayload(text: string): unknown {
  try {
    return JSON.parse(text) ?? {};
  } catch {
    return {};
  }
}

export async function resolveSyncConflict(id: number, choice: 'local' | 'remote'): Promise<void> {
  // Read before the transaction: inside it the settings may only be reached through `tx`.
  const myUuid = await getDeviceUuid();
  await withTransaction(async (tx) => {
    const conflict = await getSyncConflict(id, tx);
    if (!conflict || conflict.resolvedAt !== null) return;
    const settledAt = new Date().toISOString();
    const { tableName, rowId } = conflict;
    if (choice === 'remote') {
      // The settlement's time, not the remote one: a planning day is kept by its generation time.
      await new RepoMergeHandler(myUuid, tx).applyRemote({
        sourceId: 0,
        tableName,
        rowId,
        op: conflict.remoteOp,
        rowUpdatedAt: settledAt,
        payload: parsePayload(conflict.remotePayloadJson),
      }, myUuid);
    }
    const localId = (await toLocalId(tableName, rowId, myUuid, tx)) ?? '';
    const payload = localId === '' ? null : await journalPayloadOf(tx, tableName, rowId, localId, myUuid);
    await recordWrite(
      {
        tableName,
        rowId: localId,
        op: payload ? wholeRowOp(tableName) : 'delete',
        payload: payload ?? {},
        rowUpdatedAt: settledAt,
      },
      tx,
      // Whole, picture included: a device that dropped the row's earlier entries (edits that came
      // after its own deletion of the row) rebuilds the row from this one alone.
      { syncId: rowId, deviceUuid: myUuid, keepQueuedPhoto: true },
    );
    await markSyncConflictResolved(id, choice, tx);
  });
}
