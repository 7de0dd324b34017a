// Other devices' journal files that this device could not use, and why.
//
// - "no_key": enciphered under a key this device does not hold. A copy is kept here so that the
//   segment can be acknowledged, and its owner free to delete it, without its changes being lost:
//   every cycle tries the copy again (pairing again brings the key), and consuming it drops it.
// - "refused" (plain text once the journal is enciphered: a writer without the key) and
//   "corrupt" (a copy that does not decipher): kept for the user to see and discard, never
//   applied, dropped after 30 days.
// - "later_format" (written by a later version of the program): remembered by name only and read
//   again from the folder at the next start of the program, which may be a newer one; not
//   acknowledged, so its owner keeps it.
// - "too_large": remembered by name and size, not downloaded again.
//
// The copies are bounded per device and in total: one beyond the bounds is not kept (a refused
// or corrupt file is then only dropped; one without its key is read again from the folder).
import { executorOf, withTransaction, type Transaction } from '../../db';
import { base64ToBytes, bytesToBase64 } from './journalCipher';

export type HeldReason = 'no_key' | 'refused' | 'corrupt' | 'later_format' | 'too_large';

/** The reasons a copy is kept whole for. */
export const COPIED_REASONS: ReadonlySet<HeldReason> = new Set(['no_key', 'refused', 'corrupt']);
/** The reasons the page tells the user of, with a way to discard them. */
const UNREADABLE_REASONS = "('refused', 'corrupt')";

/** Base64 characters of the copies kept for one device, and for all. */
export const HELD_PER_DEVICE_MAX_CHARS = 16 * 1024 * 1024;
export const HELD_TOTAL_MAX_CHARS = 32 * 1024 * 1024;
export const HELD_MAX_AGE_DAYS = 30;
const DAY_MS = 24 * 60 * 60 * 1000;

export interface HeldSegment {
  name: string;
  deviceUuid: string;
  /** The segment's number; 0 for a legacy single-file journal. */
  seq: number;
}

export interface HeldFile extends HeldSegment {
  reason: HeldReason;
  /** The characters of a copy kept whole; the listed size of a file remembered by name. */
  size: number;
}

/**
 * Keeps a copy of the segment (whole for the reasons of `COPIED_REASONS`, by name otherwise).
 * Answers false when a copy would go beyond the bounds and was not kept.
 */
export async function holdSegment(
  segment: HeldSegment,
  bytes: Uint8Array | null,
  reason: HeldReason,
  size = 0,
  tx?: Transaction,
): Promise<boolean> {
  const db = await executorOf(tx);
  const text = COPIED_REASONS.has(reason) && bytes ? bytesToBase64(bytes) : '';
  if (text !== '') {
    // Counted from the sizes kept beside the copies: summing the copies' lengths would read them all.
    const [used] = await db.select<{ device: number; total: number }>(
      `SELECT COALESCE(sum(CASE WHEN device_uuid = $1 THEN size END), 0) AS device, COALESCE(sum(size), 0) AS total
       FROM sync_held_segments WHERE name <> $2 AND reason IN ('no_key', 'refused', 'corrupt')`,
      [segment.deviceUuid, segment.name],
    );
    if (used.device + text.length > HELD_PER_DEVICE_MAX_CHARS || used.total + text.length > HELD_TOTAL_MAX_CHARS) return false;
  }
  await db.execute(
    `INSERT INTO sync_held_segments (name, device_uuid, seq, bytes_base64, held_at, reason, size) VALUES ($1, $2, $3, $4, $5, $6, $7)
     ON CONFLICT(name) DO UPDATE SET bytes_base64 = excluded.bytes_base64, reason = excluded.reason, size = excluded.size`,
    [segment.name, segment.deviceUuid, segment.seq, text, new Date().toISOString(), reason, COPIED_REASONS.has(reason) ? text.length : size],
  );
  return true;
}

export async function listHeldSegments(tx?: Transaction): Promise<HeldFile[]> {
  const db = await executorOf(tx);
  const rows = await db.select<{ name: string; device_uuid: string; seq: number; reason: HeldReason; size: number }>(
    'SELECT name, device_uuid, seq, reason, size FROM sync_held_segments ORDER BY device_uuid, seq',
  );
  return rows.map((r) => ({ name: r.name, deviceUuid: r.device_uuid, seq: r.seq, reason: r.reason, size: r.size }));
}

/** Read in pieces: another device's segment may be larger than one answer of the host may carry. */
const PIECE_CHARS = 8 * 1024 * 1024;

export async function readHeldSegment(name: string): Promise<Uint8Array | null> {
  const db = await executorOf();
  const sized = await db.select<{ n: number }>(
    'SELECT length(bytes_base64) AS n FROM sync_held_segments WHERE name = $1',
    [name],
  );
  if (!sized[0] || sized[0].n === 0) return null;
  const pieces: string[] = [];
  for (let at = 1; at <= sized[0].n; at += PIECE_CHARS) {
    const rows = await db.select<{ piece: string }>(
      'SELECT substr(bytes_base64, $2, $3) AS piece FROM sync_held_segments WHERE name = $1',
      [name, at, PIECE_CHARS],
    );
    // Released meanwhile: there is no segment to read any more.
    if (!rows[0]) return null;
    pieces.push(rows[0].piece);
  }
  return base64ToBytes(pieces.join(''));
}

export async function releaseHeldSegment(name: string, tx?: Transaction): Promise<void> {
  const db = await executorOf(tx);
  await db.execute('DELETE FROM sync_held_segments WHERE name = $1', [name]);
}

// Dropping a refused or corrupt file consumes it: it is never read, nor applied, again. (A legacy
// journal's cursor already stands past what was refused.)
const CONSUME_DROPPED = `INSERT INTO cloud_journal_cursors (device_uuid, last_offset, last_seen_at)
  SELECT name, max(1, size), $2 FROM sync_held_segments WHERE reason IN ${UNREADABLE_REASONS} AND seq > 0 AND held_at < $1
  ON CONFLICT(device_uuid) DO UPDATE SET last_offset = excluded.last_offset, last_seen_at = excluded.last_seen_at`;

async function dropUnreadableHeldBefore(cutoff: string): Promise<number> {
  return withTransaction(async (tx) => {
    await tx.execute(CONSUME_DROPPED, [cutoff, new Date().toISOString()]);
    const result = await tx.execute(`DELETE FROM sync_held_segments WHERE reason IN ${UNREADABLE_REASONS} AND held_at < $1`, [cutoff]);
    return result.rowsAffected;
  });
}

/** Drops the refused and corrupt files kept more than 30 days; answers how many. */
export async function dropExpiredHeldSegments(): Promise<number> {
  return dropUnreadableHeldBefore(new Date(Date.now() - HELD_MAX_AGE_DAYS * DAY_MS).toISOString());
}

/** How many refused or corrupt files are kept, for the sync page. */
export async function countUnreadableSegments(): Promise<number> {
  const db = await executorOf();
  const [row] = await db.select<{ n: number }>(`SELECT count(*) AS n FROM sync_held_segments WHERE reason IN ${UNREADABLE_REASONS}`);
  return row.n;
}

/** The user's discarding of the refused and corrupt files; answers how many went. */
export async function discardUnreadableSegments(): Promise<number> {
  // Every one, whenever it was kept: a time past them all.
  return dropUnreadableHeldBefore('9999');
}
