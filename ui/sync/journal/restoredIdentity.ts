// A backup restored from another computer carries that computer's device id. Two computers with
// one id would each take the other's journal files for their own, so the restored database is
// given this computer's id back, and:
// - the rows made on the other computer keep the sync ids the other devices know them by (their
//   row states are written now, as for rows adopted from another device);
// - the ids this computer hands out next stay above every id it had handed out before the
//   restore, so that no sync id of this computer ever names two rows;
// - its pending journal entries stay as they are: they go out once, under this computer's id.
// The identity is kept in local storage across the swap, so that a restore killed before its end
// is finished by the next start.
import { executorOf, getSettings, setSettings, withTransaction, type Transaction } from '../../db';
import { DEVICE_UUID_SETTINGS_KEY, getDeviceUuid, _resetDeviceUuidCache } from './deviceIdentity';

/** The tables whose sync ids carry the id of the device that created the row. */
const DEVICE_ID_TABLES = ['enfants', 'materiel', 'photos_moment'] as const;

const STASH_KEY = 'mrbu.restore_identity';

/** This computer's id and the last row id it handed out in each table. */
interface Identity {
  deviceUuid: string;
  lastIds: Record<string, number>;
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function readStash(): Identity | null {
  const text = storage()?.getItem(STASH_KEY);
  if (!text) return null;
  try {
    const parsed = JSON.parse(text) as Partial<Identity>;
    if (typeof parsed.deviceUuid !== 'string' || parsed.deviceUuid === '') return null;
    return { deviceUuid: parsed.deviceUuid, lastIds: parsed.lastIds ?? {} };
  } catch {
    return null;
  }
}

async function lastIds(tx?: Transaction): Promise<Record<string, number>> {
  const db = await executorOf(tx);
  const rows = await db.select<{ name: string; seq: number }>(
    `SELECT name, seq FROM sqlite_sequence WHERE name IN (${DEVICE_ID_TABLES.map((_, i) => `$${i + 1}`).join(', ')})`,
    [...DEVICE_ID_TABLES],
  );
  return Object.fromEntries(rows.map((r) => [r.name, Number(r.seq)]));
}

/** Called before a restore replaces the database: keeps what the restored one must take over. */
export async function keepIdentityForRestore(): Promise<void> {
  const identity: Identity = { deviceUuid: await getDeviceUuid(), lastIds: await lastIds() };
  storage()?.setItem(STASH_KEY, JSON.stringify(identity));
}

/** Called when a restore was refused: the database in place is still this computer's own. */
export function forgetIdentityForRestore(): void {
  storage()?.removeItem(STASH_KEY);
}

// The rows made elsewhere and never mapped here are known to the other devices under the
// restored id: their row states say so before the id changes. The time is the earliest there
// is, so that any version another device holds of them wins as it would without a state.
async function pinForeignRows(tx: Transaction, restoredUuid: string): Promise<void> {
  for (const table of DEVICE_ID_TABLES) {
    await tx.execute(
      `INSERT INTO sync_row_state (table_name, sync_id, local_id, row_updated_at, deleted, writer_uuid)
       SELECT $1, $2 || ':' || t.id, CAST(t.id AS TEXT), '1970-01-01T00:00:00.000Z', 0, $2 FROM ${table} t
       WHERE NOT EXISTS (SELECT 1 FROM sync_row_state s WHERE s.table_name = $1 AND s.local_id = CAST(t.id AS TEXT))
       ON CONFLICT(table_name, sync_id) DO NOTHING`,
      [table, restoredUuid],
    );
  }
}

async function raiseRowIds(tx: Transaction, before: Record<string, number>): Promise<void> {
  const now = await lastIds(tx);
  for (const table of DEVICE_ID_TABLES) {
    const floor = before[table] ?? 0;
    if (floor <= (now[table] ?? 0)) continue;
    const { rowsAffected } = await tx.execute('UPDATE sqlite_sequence SET seq = $2 WHERE name = $1', [table, floor]);
    if (rowsAffected === 0) await tx.execute('INSERT INTO sqlite_sequence (name, seq) VALUES ($1, $2)', [table, floor]);
  }
}

/**
 * Gives the database in place this computer's id when a restore left it another one; does
 * nothing when no restore is pending. Runs at every start, and right after a restore.
 */
export async function adoptRestoredDatabase(): Promise<void> {
  const mine = readStash();
  if (!mine) return;
  const restored = await getSettings(DEVICE_UUID_SETTINGS_KEY);
  if (restored !== mine.deviceUuid) {
    await withTransaction(async (tx) => {
      if (restored) await pinForeignRows(tx, restored);
      await raiseRowIds(tx, mine.lastIds);
      await tx.execute('UPDATE cloud_credentials SET device_uuid = $1', [mine.deviceUuid]);
      await setSettings(DEVICE_UUID_SETTINGS_KEY, mine.deviceUuid, tx);
    });
    console.info(`[restore] identifiant d'appareil ${restored ?? '(aucun)'} remplacé par celui de cet ordinateur`);
  }
  _resetDeviceUuidCache();
  forgetIdentityForRestore();
}
