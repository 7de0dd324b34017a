// Pictures travel inside the journal: the stored photo of a child, a material or a moment is
// replaced in the payload by its JPEG data URL, within a size cap, and a picture that an earlier
// entry of the same row already carries is not sent again.
import { isDesktopRuntime } from '../../host';
import { executorOf, type Transaction } from '../../db';

export const PHOTO_SYNC_TABLES: ReadonlySet<string> = new Set(['enfants', 'materiel', 'photos_moment']);
export const PHOTO_EMBED_MAX_CHARS = 1_500_000;

type Payload = Record<string, unknown>;

/** Reads a stored photo as a "data:" URL; null when there is no picture to send. */
export type PhotoDataUrlReader = (path: string) => Promise<string | null>;

// Photo storage registers its reader here. Until it does, no stored photo is readable and
// payloads keep their local paths.
let readPhotoDataUrl: PhotoDataUrlReader = async () => null;

export function setPhotoDataUrlReader(reader: PhotoDataUrlReader): void {
  readPhotoDataUrl = reader;
}

// Only a picture of the photos folder is read: a path from a row is never opened as it stands.
const STORED_PHOTO = /^photos\/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.jpg$/i;

function isPlainObject(value: unknown): value is Payload {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const IMAGE_DATA_URL = /^data:image\/(jpeg|png|webp)[;,]/i;

function withoutPhoto(payload: Payload): Payload {
  const { photo_path: _dropped, ...rest } = payload;
  return rest;
}

/** The payload to journal: a stored photo of a photo table becomes its data URL, or is left out when too large. */
export async function embedPhotoForSync(tableName: string, payload: unknown): Promise<unknown> {
  if (!PHOTO_SYNC_TABLES.has(tableName) || !isPlainObject(payload)) return payload;
  const path = payload.photo_path;
  // A picture that came as a data URL is passed on only when it is a picture the peer can show.
  if (typeof path === 'string' && path.startsWith('data:')) return IMAGE_DATA_URL.test(path) ? payload : withoutPhoto(payload);
  if (typeof path !== 'string' || path === '' || !isDesktopRuntime()) return payload;
  if (!STORED_PHOTO.test(path)) return payload;
  let dataUrl: string | null;
  try {
    dataUrl = await readPhotoDataUrl(path);
  } catch {
    return payload;
  }
  if (typeof dataUrl !== 'string' || !dataUrl.startsWith('data:')) return payload;
  if (dataUrl.length > PHOTO_EMBED_MAX_CHARS) {
    console.warn(
      `[track-write] photo ${path} not embedded for sync (${dataUrl.length} chars > limit ${PHOTO_EMBED_MAX_CHARS})`,
    );
    return withoutPhoto(payload);
  }
  return { ...payload, photo_path: dataUrl };
}

/** Leaves out a picture that the newest journaled entry of the row carrying one already holds. */
export async function dropAlreadyQueuedPhoto(
  tableName: string,
  syncId: string,
  payload: unknown,
  tx?: Transaction,
): Promise<unknown> {
  if (!PHOTO_SYNC_TABLES.has(tableName) || !isPlainObject(payload)) return payload;
  const photo = payload.photo_path;
  if (typeof photo !== 'string' || !photo.startsWith('data:')) return payload;
  try {
    const db = await executorOf(tx);
    const rows = await db.select<{ payload_json: string }>(
      `SELECT payload_json FROM sync_operations
       WHERE table_name = $1 AND row_id = $2 AND payload_json LIKE $3
       ORDER BY id DESC LIMIT 1`,
      [tableName, syncId, '%"photo_path":"data:%'],
    );
    if (rows.length === 0) return payload;
    const queued: unknown = JSON.parse(rows[0].payload_json);
    return isPlainObject(queued) && queued.photo_path === photo ? withoutPhoto(payload) : payload;
  } catch {
    // Sending the picture again costs only bandwidth.
    return payload;
  }
}
