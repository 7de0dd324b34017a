// Other devices' journal segments that this device could not read yet: a later format, a key it
// does not hold, a plain segment once the journal is enciphered. A copy is kept here so that the
// segment can be acknowledged, and its owner free to delete it, without its changes being lost:
// every cycle tries the copy again, and consuming it drops the copy.
import { executorOf, type Transaction } from '../../db';
import { base64ToBytes, bytesToBase64 } from './journalCipher';

export interface HeldSegment {
  name: string;
  deviceUuid: string;
  seq: number;
}

export async function holdSegment(segment: HeldSegment, bytes: Uint8Array, tx?: Transaction): Promise<void> {
  const db = await executorOf(tx);
  await db.execute(
    `INSERT INTO sync_held_segments (name, device_uuid, seq, bytes_base64, held_at) VALUES ($1, $2, $3, $4, $5)
     ON CONFLICT(name) DO NOTHING`,
    [segment.name, segment.deviceUuid, segment.seq, bytesToBase64(bytes), new Date().toISOString()],
  );
}

export async function listHeldSegments(tx?: Transaction): Promise<HeldSegment[]> {
  const db = await executorOf(tx);
  const rows = await db.select<{ name: string; device_uuid: string; seq: number }>(
    'SELECT name, device_uuid, seq FROM sync_held_segments ORDER BY device_uuid, seq',
  );
  return rows.map((r) => ({ name: r.name, deviceUuid: r.device_uuid, seq: r.seq }));
}

/** Read in pieces: another device's segment may be larger than one answer of the host may carry. */
const PIECE_CHARS = 8 * 1024 * 1024;

export async function readHeldSegment(name: string): Promise<Uint8Array | null> {
  const db = await executorOf();
  const sized = await db.select<{ n: number }>(
    'SELECT length(bytes_base64) AS n FROM sync_held_segments WHERE name = $1',
    [name],
  );
  if (!sized[0]) return null;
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
