// Segment encryption. "MBJ2" = magic, the key's 4-byte id, a fresh 12-byte IV, then AES-256-GCM
// ciphertext with its 16-byte tag (no additional data). "MBJ1" (no key id) is still read.

export interface SegmentHeader {
  version: 1 | 2;
  /** "MBJ2" only: the key id as 8 lower-case hexadecimal digits. */
  keyId?: string;
}

const MAGIC_V1 = [0x4d, 0x42, 0x4a, 0x31]; // "MBJ1"
const MAGIC_V2 = [0x4d, 0x42, 0x4a, 0x32]; // "MBJ2"
const IV_BYTES = 12;
const KEY_BYTES = 32;

const toHex = (bytes: Uint8Array) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
const startsWith = (bytes: Uint8Array, magic: number[]) => magic.every((b, i) => bytes[i] === b);

export function readSegmentHeader(bytes: Uint8Array): SegmentHeader | null {
  if (bytes.length >= 4 && startsWith(bytes, MAGIC_V2)) return { version: 2, keyId: toHex(bytes.subarray(4, 8)) };
  if (bytes.length >= 4 && startsWith(bytes, MAGIC_V1)) return { version: 1 };
  return null;
}

export function isEncipheredSegment(bytes: Uint8Array): boolean {
  return readSegmentHeader(bytes) !== null;
}

/**
 * True for a segment of a format this version does not know ("MBJ" and another version): it is
 * not plain text, and a later version of the program will read it.
 */
export function isLaterSegmentFormat(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && startsWith(bytes, MAGIC_V1.slice(0, 3)) && readSegmentHeader(bytes) === null;
}

// --- base64 ----------------------------------------------------------------------------------

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

export function bytesToBase64(bytes: Uint8Array): string {
  let out = '';
  for (let i = 0; i < bytes.length; i += 3) {
    const [a, b, c] = [bytes[i], bytes[i + 1] ?? 0, bytes[i + 2] ?? 0];
    const n = (a << 16) | (b << 8) | c;
    out += ALPHABET[(n >> 18) & 63] + ALPHABET[(n >> 12) & 63];
    out += i + 1 < bytes.length ? ALPHABET[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.length ? ALPHABET[n & 63] : '=';
  }
  return out;
}

/** Standard alphabet; ASCII white space is ignored and the padding may be left out. */
export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const clean = text.replace(/[\t\n\f\r ]/g, '').replace(/={1,2}$/, '');
  if (clean.length % 4 === 1) throw new Error('journal-crypto: base64 invalide (longueur)');
  const out: number[] = [];
  let bits = 0;
  let acc = 0;
  for (const ch of clean) {
    const v = ALPHABET.indexOf(ch);
    if (v < 0) throw new Error(`journal-crypto: base64 invalide (caractère ${JSON.stringify(ch)})`);
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push((acc >> bits) & 0xff);
    }
  }
  return new Uint8Array(out);
}

// --- keys ------------------------------------------------------------------------------------

export function newJournalKeyBase64(): string {
  return bytesToBase64(crypto.getRandomValues(new Uint8Array(KEY_BYTES)));
}

export async function importJournalKey(base64: string): Promise<CryptoKey> {
  const raw = base64ToBytes(base64);
  if (raw.length !== KEY_BYTES) {
    throw new Error(`journal-crypto: clé de longueur invalide (${raw.length} octets attendus 32)`);
  }
  return crypto.subtle.importKey('raw', raw, { name: 'AES-GCM', length: 256 }, true, ['encrypt', 'decrypt']);
}

// Every "MBJ2" segment read or written needs the id of its key: computed once per key object.
const keyIds = new WeakMap<CryptoKey, Promise<string>>();

async function computeKeyId(key: CryptoKey): Promise<string> {
  const raw = new Uint8Array(await crypto.subtle.exportKey('raw', key));
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', raw));
  return toHex(digest.subarray(0, 4));
}

export function journalKeyId(key: CryptoKey): Promise<string> {
  let id = keyIds.get(key);
  if (!id) {
    id = computeKeyId(key);
    keyIds.set(key, id);
  }
  return id;
}

// --- segments --------------------------------------------------------------------------------

export async function encryptSegment(key: CryptoKey, plain: Uint8Array): Promise<Uint8Array> {
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const keyId = await journalKeyId(key);
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, plain as BufferSource));
  const out = new Uint8Array(8 + IV_BYTES + sealed.length);
  out.set(MAGIC_V2, 0);
  out.set(keyId.match(/../g)!.map((h) => parseInt(h, 16)), 4);
  out.set(iv, 8);
  out.set(sealed, 8 + IV_BYTES);
  return out;
}

export async function decryptSegment(key: CryptoKey, bytes: Uint8Array): Promise<Uint8Array> {
  const header = readSegmentHeader(bytes);
  if (!header) throw new Error('journal-crypto: segment non chiffré (MAGIC absent)');
  const start = header.version === 2 ? 8 : 4;
  const iv = bytes.slice(start, start + IV_BYTES);
  const sealed = bytes.slice(start + IV_BYTES);
  return new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, sealed));
}

/** The key that opens `bytes`: the current one for "MBJ1", the one whose id it names for "MBJ2". */
export async function selectSegmentKey(keys: readonly CryptoKey[], bytes: Uint8Array): Promise<CryptoKey | null> {
  const header = readSegmentHeader(bytes);
  if (!header) return null;
  if (header.version === 1) return keys[0] ?? null;
  for (const key of keys) {
    if ((await journalKeyId(key)) === header.keyId) return key;
  }
  return null;
}
