// The backup reader of the versions before the host wrote and read archives, kept unchanged for the
// tests: an archive written now must still restore in those versions.
// Its refusals are the ones this version still shows.
import { BackupRefusal } from '../backup';

export const BACKUP_DATABASE_ENTRY = 'mirabou.db';
export const BACKUP_PHOTOS_PREFIX = 'photos/';
export const BACKUP_MANIFEST_ENTRY = 'manifest.json';

const MIB = 1024 * 1024;
/** Limits of what a restore accepts, on the declared sizes and again while inflating. */
export const BACKUP_LIMITS = {
  database: 512 * MIB,
  photo: 16 * MIB,
  photoCount: 50_000,
  total: 1024 * MIB,
};

const encoder = new TextEncoder();

/**
 * The file name inside the photos folder that an entry name stands for, or null when the entry
 * must be skipped: exactly one plain component, no separator, drive colon, NUL or control
 * character, not "." or "..", at most 255 bytes.
 */
export function photoEntryName(entry: string): string | null {
  if (!entry.startsWith(BACKUP_PHOTOS_PREFIX)) return null;
  const name = entry.slice(BACKUP_PHOTOS_PREFIX.length);
  if (name === '' || name === '.' || name === '..') return null;
  // eslint-disable-next-line no-control-regex
  if (/[/\\:\u0000-\u001f\u007f]/.test(name)) return null;
  if (encoder.encode(name).length > 255) return null;
  return name;
}

export interface ZipEntry {
  name: string;
  /** 0 stored, 8 deflated. */
  method: number;
  compressedSize: number;
  size: number;
  crc: number;
  localOffset: number;
  isFolder: boolean;
}

function u16(b: Uint8Array, at: number): number {
  return b[at] | (b[at + 1] << 8);
}
function u32(b: Uint8Array, at: number): number {
  return (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
}

const EOCD = 0x06054b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;

/** The entries of the central directory, in archive order. Throws BackupRefusal("not_backup"). */
export function readZipEntries(bytes: Uint8Array): ZipEntry[] {
  const notZip = (why: string) => new BackupRefusal('not_backup', why);
  let end = -1;
  for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 0xffff); i--) {
    if (u32(bytes, i) === EOCD) {
      end = i;
      break;
    }
  }
  if (end < 0) throw notZip('no end of central directory');
  const count = u16(bytes, end + 10);
  const dirOffset = u32(bytes, end + 16);
  // Archives needing the 64-bit extension are beyond every limit anyway.
  if (count === 0xffff || dirOffset === 0xffffffff) throw new BackupRefusal('too_large', 'zip64 archive');
  const decoder = new TextDecoder('utf-8', { fatal: false });
  const entries: ZipEntry[] = [];
  let at = dirOffset;
  for (let n = 0; n < count; n++) {
    if (at + 46 > bytes.length || u32(bytes, at) !== CENTRAL) throw notZip('broken central directory');
    const nameLength = u16(bytes, at + 28);
    const extraLength = u16(bytes, at + 30);
    const commentLength = u16(bytes, at + 32);
    const name = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    entries.push({
      name,
      method: u16(bytes, at + 10),
      crc: u32(bytes, at + 16),
      compressedSize: u32(bytes, at + 20),
      size: u32(bytes, at + 24),
      localOffset: u32(bytes, at + 42),
      isFolder: name.endsWith('/'),
    });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

let crcTable: Uint32Array | null = null;
function crc32(data: Uint8Array): number {
  if (!crcTable) {
    crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c >>> 0;
    }
  }
  let crc = 0xffffffff;
  for (let i = 0; i < data.length; i++) crc = crcTable[(crc ^ data[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

/**
 * The bytes of one entry. The output buffer has exactly the declared size, so inflating can never
 * go past a limit checked on that size; a size or checksum that does not match is a damaged archive.
 */
export function inflateEntry(
  bytes: Uint8Array,
  entry: ZipEntry,
  inflateSync: (data: Uint8Array, opts: { out: Uint8Array }) => Uint8Array,
): Uint8Array {
  const at = entry.localOffset;
  if (at + 30 > bytes.length || u32(bytes, at) !== LOCAL) throw new BackupRefusal('not_backup', entry.name);
  const start = at + 30 + u16(bytes, at + 26) + u16(bytes, at + 28);
  const data = bytes.subarray(start, start + entry.compressedSize);
  if (data.length !== entry.compressedSize) throw new BackupRefusal('not_backup', entry.name);
  let out: Uint8Array;
  if (entry.method === 0) {
    out = data.slice();
  } else if (entry.method === 8) {
    try {
      out = inflateSync(data, { out: new Uint8Array(entry.size) });
    } catch (error) {
      throw new BackupRefusal('not_backup', `${entry.name}: ${String(error)}`);
    }
  } else {
    throw new BackupRefusal('not_backup', `${entry.name}: compression ${entry.method}`);
  }
  if (out.length !== entry.size || crc32(out) !== entry.crc) throw new BackupRefusal('damaged', entry.name);
  return out;
}

export interface RestorePlan {
  database: ZipEntry;
  /** Photo entries kept, with the file name each becomes. */
  photos: { entry: ZipEntry; name: string }[];
  /** Entries starting with "photos/" that were left out. */
  skipped: string[];
}

/** What a restore will extract, with every limit checked on the declared sizes. */
export function planRestore(entries: ZipEntry[]): RestorePlan {
  const database = entries.find((e) => e.name === BACKUP_DATABASE_ENTRY && !e.isFolder);
  if (!database) throw new BackupRefusal('no_database');
  const photos: RestorePlan['photos'] = [];
  const skipped: string[] = [];
  for (const entry of entries) {
    if (entry.isFolder || !entry.name.startsWith(BACKUP_PHOTOS_PREFIX)) continue;
    const name = photoEntryName(entry.name);
    if (name === null) skipped.push(entry.name);
    else photos.push({ entry, name });
  }
  let total = database.size;
  if (database.size > BACKUP_LIMITS.database) throw new BackupRefusal('too_large', 'database');
  if (photos.length > BACKUP_LIMITS.photoCount) throw new BackupRefusal('too_large', 'photo count');
  for (const { entry } of photos) {
    if (entry.size > BACKUP_LIMITS.photo) throw new BackupRefusal('too_large', entry.name);
    total += entry.size;
  }
  if (total > BACKUP_LIMITS.total) throw new BackupRefusal('too_large', 'total');
  return { database, photos, skipped };
}

/** What an earlier version restores from an archive: every entry name, the database, the photos as text. */
export function earlierBackupEntries(
  bytes: Uint8Array,
  inflateSync: (data: Uint8Array, opts: { out: Uint8Array }) => Uint8Array,
): { names: string[]; database: Uint8Array; photos: Record<string, string> } {
  const entries = readZipEntries(bytes);
  const plan = planRestore(entries);
  const text = new TextDecoder();
  return {
    names: entries.map((e) => e.name),
    database: inflateEntry(bytes, plan.database, inflateSync),
    photos: Object.fromEntries(plan.photos.map(({ entry, name }) => [name, text.decode(inflateEntry(bytes, entry, inflateSync))])),
  };
}
