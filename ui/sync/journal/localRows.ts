// Reads of local rows by their sync identity, shared by the merger, conflict settlement and the
// seeding.
import type { Row, Transaction } from '../../db';
import { toLocalId, type RowStateCache } from './rowState';
import { decomposerSyncIdCarnet, decomposerSyncIdNotation } from './syncIds';
import { estReglagePartage } from './sharedSettings';

/**
 * The local id of a child held here, or null when the child is unknown, a tombstone, or deleted
 * here (its mapping stays). A rating, daily report or moment photo goes with its child: one of a
 * child deleted here waits like one of an unknown child, and is dropped with the deletion's
 * tombstone. Stored under the dead id it would outlive the deletion on this device only.
 */
export async function resolveChild(
  db: Transaction,
  childSyncId: string,
  myUuid: string,
  cache?: RowStateCache,
): Promise<number | null> {
  const localId = await toLocalId('enfants', childSyncId, myUuid, db, cache);
  if (localId === null || localId === '') return null;
  const id = Number(localId);
  if (!Number.isFinite(id)) return null;
  return (await db.select('SELECT 1 FROM enfants WHERE id = $1', [id])).length > 0 ? id : null;
}

export type KeyedIdentity =
  | { status: 'found'; enfantId: number; date: string; plageId: number }
  | { status: 'waiting'; childSyncId: string }
  | { status: 'unreadable' };

/** The child, date (and slot for a rating) named by a rating's or a daily report's sync id. */
export async function resolveKeyedIdentity(
  db: Transaction,
  table: 'ratings' | 'comptes_rendus_jour',
  syncId: string,
  myUuid: string,
  cache?: RowStateCache,
): Promise<KeyedIdentity> {
  const parsed =
    table === 'ratings'
      ? decomposerSyncIdNotation(syncId)
      : (() => {
          const c = decomposerSyncIdCarnet(syncId);
          return c && { enfantSyncId: c.enfantSyncId, planningDate: c.date, plageId: 0 };
        })();
  if (!parsed) {
    console.warn(
      table === 'ratings'
        ? `[repo-merge] ratings: unreadable identity, operation skipped (${syncId})`
        : `[repo-merge] comptes_rendus_jour: unreadable identity (${syncId})`,
    );
    return { status: 'unreadable' };
  }
  const enfantId = await resolveChild(db, parsed.enfantSyncId, myUuid, cache);
  if (enfantId === null) {
    console.warn(
      table === 'ratings'
        ? `[repo-merge] ratings: child unknown here (${parsed.enfantSyncId}), operation set aside until the child's record arrives.`
        : `[repo-merge] comptes_rendus_jour: child unknown here (${parsed.enfantSyncId}), operation skipped.`,
    );
    return { status: 'waiting', childSyncId: parsed.enfantSyncId };
  }
  return { status: 'found', enfantId, date: parsed.planningDate, plageId: parsed.plageId };
}

/** The stored row of a sync id, every column under its name, or null. */
export async function readLocalRow(
  db: Transaction,
  table: string,
  syncId: string,
  localId: string,
  myUuid: string,
  cache?: RowStateCache,
): Promise<Row | null> {
  let rows: Row[];
  switch (table) {
    case 'enfants':
    case 'materiel':
    case 'photos_moment':
      rows = await db.select(`SELECT * FROM ${table} WHERE id = $1`, [Number(localId)]);
      break;
    case 'planning':
      rows = await db.select('SELECT * FROM planning WHERE date = $1 ORDER BY date_generation DESC, id DESC LIMIT 1', [syncId]);
      break;
    case 'profil_am':
      rows = await db.select('SELECT * FROM profil_am WHERE id = 1');
      break;
    case 'ratings':
    case 'comptes_rendus_jour': {
      const identity = await resolveKeyedIdentity(db, table, syncId, myUuid, cache);
      if (identity.status !== 'found') return null;
      rows =
        table === 'ratings'
          ? await db.select('SELECT * FROM ratings WHERE enfant_id = $1 AND planning_date = $2 AND plage_id = $3', [
              identity.enfantId, identity.date, identity.plageId,
            ])
          : await db.select('SELECT * FROM comptes_rendus_jour WHERE enfant_id = $1 AND date = $2', [identity.enfantId, identity.date]);
      break;
    }
    case 'settings':
      if (!estReglagePartage(syncId)) return null;
      rows = await db.select('SELECT key, value FROM settings WHERE key = $1', [syncId]);
      break;
    default:
      return null;
  }
  return rows[0] ?? null;
}
