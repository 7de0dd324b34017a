// The bytes the desktop and the companion exchange: lines, names, manifests and segments.
import { describe, expect, it } from 'vitest';
import { decodeCursorsManifest, encodeCursorsManifest } from './cursorsManifest';
import { concatBytes, decodeJournalEntries, encodeJournalEntries, type JournalEntry } from './journalCodec';
import {
  cursorsFileName,
  parseCursorsFileName,
  parseJournalFileName,
  sanitizeDeviceId,
  segmentFileName,
} from './journalNames';
import {
  base64ToBytes,
  bytesToBase64,
  decryptSegment,
  encryptSegment,
  importJournalKey,
  journalKeyId,
  readSegmentHeader,
  selectSegmentKey,
} from './journalCipher';

const enc = (s: string) => new TextEncoder().encode(s);
const hex = (h: string) => Uint8Array.from(h.match(/../g)!.map((x) => parseInt(x, 16)));
const concat = (...parts: Uint8Array[]) => concatBytes(parts);

const entry = (over: Partial<JournalEntry> = {}): JournalEntry => ({
  sourceId: 3,
  tableName: 'enfants',
  rowId: 'd:7',
  op: 'update',
  rowUpdatedAt: '2025-03-04T07:05:09.120Z',
  payload: { prenom: 'Zoé' },
  ...over,
});

const GOOD = '{"id":1,"table":"enfants","row_id":"a:1","op":"insert","row_updated_at":"2025-01-01T00:00:00.000Z","payload":{}}';

describe('journal lines', () => {
  it('writes one compact line per entry, keys in format order, UTF-8 unescaped', () => {
    const bytes = encodeJournalEntries([entry()]);
    const line =
      '{"id":3,"table":"enfants","row_id":"d:7","op":"update","row_updated_at":"2025-03-04T07:05:09.120Z","payload":{"prenom":"Zo';
    expect(Array.from(bytes)).toEqual([...enc(line), 0xc3, 0xa9, ...enc('"}}'), 0x0a]);
    expect(encodeJournalEntries([]).length).toBe(0);
  });

  it('round-trips line feeds, accents and emoji inside payloads', () => {
    const payload = { note: 'ligne 1\nligne 2 — é 🧸', n: 2, l: [1, null] };
    const { entries } = decodeJournalEntries(encodeJournalEntries([entry({ payload }), entry({ sourceId: 4 })]));
    expect(entries).toEqual([entry({ payload }), entry({ sourceId: 4 })]);
  });

  it('reads only up to the last line feed, skipping bad and blank lines as consumed', () => {
    const text = [GOOD, '', '   ', 'null', '{"table":"enfants","row_id":"a:2","op":"upsert","row_updated_at":"2025-01-01"}',
      '{"table":"enfants","row_id":5,"op":"update","row_updated_at":"2025-01-01"}',
      '{"table":"enfants","row_id":"a:3","op":"update","row_updated_at":"hier"}', 'pas du json',
      '{"table":"materiel","row_id":"a:4","op":"delete","row_updated_at":"2025-01-02T10:00"}'].join('\n') + '\n';
    const half = '{"table":"enfants","row_id":"a:9","op":"upd';
    const bytes = enc(text + half);
    const { entries, consumedBytes } = decodeJournalEntries(bytes);
    expect(entries.map((e) => e.rowId)).toEqual(['a:1', 'a:4']);
    expect(consumedBytes).toBe(enc(text).length);
    // Missing id and payload: 0 and an empty object.
    expect(entries[1]).toMatchObject({ sourceId: 0, payload: {}, op: 'delete', tableName: 'materiel' });
    expect(decodeJournalEntries(enc(half))).toEqual({ entries: [], consumedBytes: 0 });
  });

  it('drops a leading byte-order mark and survives malformed UTF-8', () => {
    const bytes = concat(hex('efbbbf'), enc(GOOD + '\n'), enc('{"x":"'), hex('ff'), enc('"}\n'));
    const { entries, consumedBytes } = decodeJournalEntries(bytes);
    expect(entries.map((e) => e.rowId)).toEqual(['a:1']);
    expect(consumedBytes).toBe(bytes.length);
  });

  it.each([
    ['2025-01-31', true],
    ['2025-01-31T10:00', true],
    ['2025-01-31T10:00:05', true],
    ['2025-01-31T10:00:05.123Z', true],
    ['2025-01-31T10:00:05+01:00', true],
    ['2025-02-30T10:00:00Z', false],
    ['31/01/2025', false],
    ['', false],
  ])('row_updated_at %j accepted: %s', (time, ok) => {
    const line = JSON.stringify({ table: 't', row_id: 'r', op: 'update', row_updated_at: time });
    expect(decodeJournalEntries(enc(line + '\n')).entries.length).toBe(ok ? 1 : 0);
  });
});

describe('file names', () => {
  it.each([
    ['journal-ab.000000000007.ndjson', { deviceUuid: 'ab', seq: 7 }],
    ['journal-ab.1000000000000.ndjson', { deviceUuid: 'ab', seq: 1000000000000 }],
    ['journal-ab.999999999999999.ndjson', { deviceUuid: 'ab', seq: 999999999999999 }],
    ['journal-ab.ndjson', { deviceUuid: 'ab', seq: null }],
    ['journal-a.b.000000000001.ndjson', null],
    ['journal-ab.1.json', null],
    ['journal-ab.0000000000000001.ndjson', null],
    ['xjournal-ab.ndjson', null],
    ['journal-ab.ndjson.bak', null],
    ['journal-ab.１.ndjson', null],
  ])('%s parses as %j', (name, expected) => {
    expect(parseJournalFileName(name)).toEqual(expected);
  });

  it('pads sequence numbers to 12 digits and writes longer ones in full', () => {
    expect(segmentFileName('ab', 7)).toBe('journal-ab.000000000007.ndjson');
    expect(segmentFileName('ab', 1000000000000)).toBe('journal-ab.1000000000000.ndjson');
  });

  it('replaces each code unit outside the alphabet by one underscore', () => {
    expect(sanitizeDeviceId('a b/c')).toBe('a_b_c');
    expect(sanitizeDeviceId('x🧸')).toBe('x__');
    expect(segmentFileName('a b/c', 1)).toBe('journal-a_b_c.000000000001.ndjson');
    expect(cursorsFileName('a b/c')).toBe('cursors-a_b_c.json');
    expect(parseCursorsFileName('cursors-ab.json')).toBe('ab');
    expect(parseCursorsFileName('cursors-ab.json.tmp')).toBeNull();
  });
});

describe('cursors manifest', () => {
  it('writes compact JSON in key order and reads it back', () => {
    const bytes = encodeCursorsManifest({ version: 1, deviceUuid: 'me', acked: { p: 3 } });
    expect(new TextDecoder().decode(bytes)).toBe('{"version":1,"deviceUuid":"me","acked":{"p":3}}');
    expect(decodeCursorsManifest(bytes)).toEqual({ version: 1, deviceUuid: 'me', acked: { p: 3 } });
  });

  it.each([
    ['{"version":2,"deviceUuid":"a","acked":{}}', null],
    ['{"version":1,"acked":{}}', null],
    ['{"version":1,"deviceUuid":"a","acked":null}', null],
    ['pas du json', null],
    ['{"version":1,"deviceUuid":"a","acked":{"w":2,"x":-1,"y":1.5,"z":"3"},"extra":1}', { version: 1, deviceUuid: 'a', acked: { w: 2 } }],
  ])('%s decodes as %j', (text, expected) => {
    expect(decodeCursorsManifest(enc(text))).toEqual(expected);
  });
});

// The all-zero key and IV are the first 256-bit case of the GCM reference vectors: 16 zero bytes
// encrypt to cea7…9d18 with tag d0d1…b919. SHA-256 of 32 zero bytes begins 66687aad.
const ZERO_KEY = bytesToBase64(new Uint8Array(32));
const ZERO_IV = new Uint8Array(12);
const REFERENCE = hex('cea7403d4d606b6e074ec5d3baf39d18' + 'd0d1c8a799996bf0265b98b5d48ab919');

describe('segment encryption', () => {
  it('gives a fixed key its id and reads hand-made MBJ1 and MBJ2 segments', async () => {
    const key = await importJournalKey(ZERO_KEY);
    expect(await journalKeyId(key)).toBe('66687aad');
    const v1 = concat(enc('MBJ1'), ZERO_IV, REFERENCE);
    const v2 = concat(enc('MBJ2'), hex('66687aad'), ZERO_IV, REFERENCE);
    expect(readSegmentHeader(v2)).toEqual({ version: 2, keyId: '66687aad' });
    expect(readSegmentHeader(v1)).toEqual({ version: 1 });
    expect(await decryptSegment(key, v1)).toEqual(new Uint8Array(16));
    expect(await decryptSegment(key, v2)).toEqual(new Uint8Array(16));
  });

  it('adds 36 bytes, draws a fresh IV, and refuses altered or plain bytes', async () => {
    const key = await importJournalKey(ZERO_KEY);
    const text = encodeJournalEntries([entry()]);
    const a = await encryptSegment(key, text);
    const b = await encryptSegment(key, text);
    expect(a.length).toBe(text.length + 36);
    expect(a).not.toEqual(b);
    expect(readSegmentHeader(b)).toEqual(readSegmentHeader(a));
    expect(await decryptSegment(key, a)).toEqual(text);
    for (const at of [20, a.length - 1]) {
      const altered = a.slice();
      altered[at] ^= 1;
      await expect(decryptSegment(key, altered)).rejects.toBeTruthy();
    }
    await expect(decryptSegment(key, text)).rejects.toThrow('journal-crypto: segment non chiffré (MAGIC absent)');
    await expect(decryptSegment(key, enc('MBJ2abcd'))).rejects.toBeTruthy();
  });

  it('picks the key named by an MBJ2 header, the current key for MBJ1, none otherwise', async () => {
    const current = await importJournalKey(bytesToBase64(new Uint8Array(32).fill(1)));
    const retired = await importJournalKey(ZERO_KEY);
    const stranger = await importJournalKey(bytesToBase64(new Uint8Array(32).fill(2)));
    const keys = [current, retired];
    const byRetired = await encryptSegment(retired, enc('x\n'));
    expect(await selectSegmentKey(keys, byRetired)).toBe(retired);
    expect(await selectSegmentKey(keys, await encryptSegment(stranger, enc('x\n')))).toBeNull();
    expect(await selectSegmentKey(keys, concat(enc('MBJ1'), ZERO_IV, REFERENCE))).toBe(current);
    expect(await selectSegmentKey(keys, enc('x\n'))).toBeNull();
    expect(await selectSegmentKey([], byRetired)).toBeNull();
  });

  it.each([
    ['16 bytes', bytesToBase64(new Uint8Array(16)), 'journal-crypto: clé de longueur invalide (16 octets attendus 32)'],
    ['url-safe alphabet', '-'.repeat(43), 'base64'],
    ['stray character', ZERO_KEY.slice(0, 10) + '!' + ZERO_KEY.slice(11), 'base64'],
  ])('refuses a key of %s', async (_, text, message) => {
    await expect(importJournalKey(text)).rejects.toThrow(message);
  });

  it('takes a key with white space and without padding', async () => {
    const text = bytesToBase64(new Uint8Array(32).fill(7));
    const loose = ` ${text.slice(0, 20)}\n${text.slice(20).replace(/=+$/, '')} `;
    expect(base64ToBytes(loose)).toEqual(new Uint8Array(32).fill(7));
    await expect(importJournalKey(loose)).resolves.toBeTruthy();
  });
});
