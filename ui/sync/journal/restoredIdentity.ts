// After a restore, this computer writes its journal under a new device id, whatever the backup:
// - its own: the other devices have read, and acknowledged, segments numbered past the ones the
//   backup knows of; numbered again from there, its next segments would be taken as read already
//   and deleted unread;
// - another computer's: two computers with one id would each take the other's files for their own.
// A new id numbers from 1 where no number was ever used, and it shows in the folder as a device
// the others have not met: they send their whole library again, which brings back what the backup
// lacks and was since deleted from the folder. The id the computer had before (and any it had
// retired) is retired: its segments still in the folder are read as another device's (those the
// restored database already holds excepted), and this computer clears its files from the folder
// once every device has read them (see ./retiredDevices).
//
// Rows made under the database's own id keep the sync ids the other devices know them by: their
// row states are written now, as for rows adopted from another device. The computer does not send
// its library on meeting the devices present (the older library would win over their newer
// versions): they are recorded as known, as at a first connection.
//
// The identity is kept in local storage across the swap, so that a restore killed before its end
// is finished by the next start. A mark written into the database the restore replaces tells a
// database still in place (the restore failed) from the restored one.
import { deleteSettings, getSettings, setSettings, withTransaction, type Transaction } from '../../db';
import { KNOWN_PEERS_SETTINGS_KEY, NEXT_SEQ_SETTINGS_KEY, RESEED_PENDING_SETTINGS_KEY } from '../syncSettingsKeys';
import { DEVICE_UUID_SETTINGS_KEY, getDeviceUuid, newUuidV4, _resetDeviceUuidCache } from './deviceIdentity';
import { segmentFileName } from './journalNames';
import { readRetiredDevices, writeRetiredDevices } from './retiredDevices';

/** The tables whose sync ids carry the id of the device that created the row. */
const DEVICE_ID_TABLES = ['enfants', 'materiel', 'photos_moment'] as const;

const STASH_KEY = 'mrbu.restore_identity';
const REPLACED_MARK_KEY = 'sync.restore_replaced_mark';

interface Identity {
  /** The id this computer had before the restore, and those it had retired. */
  retired: string[];
  /** The id it takes on the restored database. */
  nextUuid: string;
  /** Written into the database the restore replaces. */
  mark: string;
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
    if (typeof parsed.nextUuid !== 'string' || typeof parsed.mark !== 'string' || !Array.isArray(parsed.retired)) return null;
    return { nextUuid: parsed.nextUuid, mark: parsed.mark, retired: parsed.retired.filter((x) => typeof x === 'string') };
  } catch {
    return null;
  }
}

/** Called before a restore replaces the database: keeps what the restored one must take over. */
export async function keepIdentityForRestore(): Promise<void> {
  const identity: Identity = { retired: [], nextUuid: newUuidV4(), mark: newUuidV4() };
  // A database that can no longer be read is a reason to restore: the restore goes on without
  // what it could not read (the mark only spares a new id to a database the restore left in place).
  try {
    identity.retired = [await getDeviceUuid(), ...(await readRetiredDevices())];
    await setSettings(REPLACED_MARK_KEY, identity.mark);
  } catch (error) {
    console.warn('[restore] this computer\'s identity unreadable before the restore:', error);
  }
  storage()?.setItem(STASH_KEY, JSON.stringify(identity));
}

/** Called when a restore was refused: the database in place is still this computer's own. */
export function forgetIdentityForRestore(): void {
  storage()?.removeItem(STASH_KEY);
}

// The rows made on the device whose database this is and never mapped here are known to the
// other devices under its id: their row states say so before the id changes. The time is the
// earliest there is, so that any version another device holds of them wins as it would without
// a state.
async function pinOwnRows(tx: Transaction, restoredUuid: string): Promise<void> {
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

/**
 * The segments the database's own id had written when the backup was made are in it already:
 * they count as read, so that only the later ones are read from the folder.
 */
async function markOwnSegmentsRead(tx: Transaction, restoredUuid: string): Promise<void> {
  const last = Number.parseInt((await getSettings(NEXT_SEQ_SETTINGS_KEY, tx)) ?? '', 10);
  if (!Number.isFinite(last) || last <= 0) return;
  const names = Array.from({ length: last }, (_, i) => segmentFileName(restoredUuid, i + 1));
  await tx.execute(
    `INSERT INTO cloud_journal_cursors (device_uuid, last_offset, last_seen_at)
     SELECT value, 1, $2 FROM json_each($1) WHERE true
     ON CONFLICT(device_uuid) DO NOTHING`,
    [JSON.stringify(names), new Date().toISOString()],
  );
}

/**
 * Gives the database in place a new device id when a restore put it there; does nothing when no
 * restore is pending. Runs at every start, and right after a restore.
 */
export async function adoptRestoredDatabase(): Promise<void> {
  const mine = readStash();
  if (!mine) return;
  const [restored, mark] = [await getSettings(DEVICE_UUID_SETTINGS_KEY), await getSettings(REPLACED_MARK_KEY)];
  if (mark === mine.mark) {
    // The restore did not get as far as replacing the database.
    await deleteSettings(REPLACED_MARK_KEY);
  } else if (restored !== mine.nextUuid) {
    await withTransaction(async (tx) => {
      const retired = new Set([...mine.retired, ...(await readRetiredDevices(tx))]);
      if (restored) {
        await pinOwnRows(tx, restored);
        // A backup of this computer: what it read of its own segments is in it.
        if (retired.has(restored)) await markOwnSegmentsRead(tx, restored);
      }
      retired.delete(mine.nextUuid);
      await writeRetiredDevices([...retired], tx);
      await tx.execute('UPDATE cloud_credentials SET device_uuid = $1', [mine.nextUuid]);
      for (const key of [NEXT_SEQ_SETTINGS_KEY, KNOWN_PEERS_SETTINGS_KEY, RESEED_PENDING_SETTINGS_KEY, REPLACED_MARK_KEY]) {
        await deleteSettings(key, tx);
      }
      await setSettings(DEVICE_UUID_SETTINGS_KEY, mine.nextUuid, tx);
    });
    console.info(`[restore] this computer now syncs under a new device id (${restored ?? 'none'} → ${mine.nextUuid})`);
  }
  _resetDeviceUuidCache();
  forgetIdentityForRestore();
}
