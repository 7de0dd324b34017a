// A companion device for the sync tests. It speaks only through a `CloudProvider` and writes
// what the phone application writes: enciphered segments ("MBJ2", or the older "MBJ1"), plain
// ones, a growing legacy journal, partial payloads, its cursors manifest, and the deletion of
// its segments once acknowledged. It reads the desktop's segments into a small row store, and
// can put bad input into the folder.
//
// Everything it writes and reads is its own code, made from the format's description alone
// (Node's AES-GCM, its own line encoder and decoder, names, manifest and last-writer rule): a
// mistake shared with the program's own codec would otherwise go unseen. Its clock may run
// ahead or behind: it stamps its writes with its own wall clock, as a phone whose clock is
// wrong would.
import { createCipheriv, createDecipheriv, createHash, randomBytes } from 'node:crypto';
import type { CloudProvider, JournalEntry } from '../sync/testing';

const MAGIC_1 = Buffer.from('MBJ1');
const MAGIC_2 = Buffer.from('MBJ2');

/** The journal text of entries: one compact JSON object per line, keys in the format's order. */
function encodeLines(entries: readonly JournalEntry[]): Uint8Array {
  const text = entries
    .map((e) => `${JSON.stringify({ id: e.sourceId, table: e.tableName, row_id: e.rowId, op: e.op, row_updated_at: e.rowUpdatedAt, payload: e.payload })}\n`)
    .join('');
  return new Uint8Array(Buffer.from(text, 'utf8'));
}

/** The complete, well-formed lines of a journal text. */
function decodeLines(bytes: Uint8Array): JournalEntry[] {
  const text = Buffer.from(bytes).toString('utf8').replace(/^\uFEFF/, '');
  const end = text.lastIndexOf('\n');
  const out: JournalEntry[] = [];
  for (const line of end < 0 ? [] : text.slice(0, end).split('\n')) {
    try {
      const o = JSON.parse(line) as Record<string, unknown>;
      if (typeof o.table !== 'string' || typeof o.row_id !== 'string' || !['insert', 'update', 'delete'].includes(String(o.op))) continue;
      if (typeof o.row_updated_at !== 'string' || Number.isNaN(Date.parse(o.row_updated_at))) continue;
      out.push({
        sourceId: Number(o.id ?? 0), tableName: o.table, rowId: o.row_id, op: o.op as JournalEntry['op'],
        rowUpdatedAt: o.row_updated_at, payload: o.payload ?? {},
      });
    } catch {
      // not a line of the journal
    }
  }
  return out;
}

const keyIdOf = (key: Buffer) => createHash('sha256').update(key).digest().subarray(0, 4);

function seal(key: Buffer, text: Uint8Array, format: 'MBJ1' | 'MBJ2'): Uint8Array {
  const iv = randomBytes(12);
  const cipher = createCipheriv('aes-256-gcm', key, iv);
  const body = Buffer.concat([cipher.update(text), cipher.final(), cipher.getAuthTag()]);
  const head = format === 'MBJ2' ? Buffer.concat([MAGIC_2, keyIdOf(key)]) : MAGIC_1;
  return new Uint8Array(Buffer.concat([head, iv, body]));
}

/** The plain text of a segment, or null when it is enciphered under another key (or altered). */
function open(key: Buffer | null, bytes: Uint8Array): Uint8Array | null {
  const b = Buffer.from(bytes);
  const v2 = b.subarray(0, 4).equals(MAGIC_2);
  if (!v2 && !b.subarray(0, 4).equals(MAGIC_1)) return bytes;
  if (!key || (v2 && !b.subarray(4, 8).equals(keyIdOf(key)))) return null;
  const start = v2 ? 8 : 4;
  try {
    const decipher = createDecipheriv('aes-256-gcm', key, b.subarray(start, start + 12));
    decipher.setAuthTag(b.subarray(b.length - 16));
    return new Uint8Array(Buffer.concat([decipher.update(b.subarray(start + 12, b.length - 16)), decipher.final()]));
  } catch {
    return null;
  }
}

const sanitize = (id: string) => id.replace(/[^A-Za-z0-9_-]/g, '_');
const segmentName = (device: string, seq: number) => `journal-${sanitize(device)}.${String(seq).padStart(12, '0')}.ndjson`;
const SEGMENT = /^journal-([a-zA-Z0-9_-]+)\.(\d{1,15})\.ndjson$/;
const LEGACY = /^journal-([a-zA-Z0-9_-]+)\.ndjson$/;
const CURSORS = /^cursors-([a-zA-Z0-9_-]+)\.json$/;
const deviceOfFile = (name: string) => SEGMENT.exec(name)?.[1] ?? LEGACY.exec(name)?.[1] ?? CURSORS.exec(name)?.[1] ?? null;

/** Last writer wins on instants; at the same instant the larger device id. */
function remoteWins(remoteAt: string, remoteDevice: string, localAt: string, localDevice: string): boolean {
  const [r, l] = [Date.parse(remoteAt), Date.parse(localAt)];
  return r !== l ? r > l : remoteDevice >= localDevice;
}

export type SegmentFormat = 'MBJ2' | 'MBJ1' | 'plain';

/** Tables whose updates name only the fields that changed. */
const PARTIAL_UPDATE_TABLES = new Set(['enfants', 'materiel', 'photos_moment']);

export interface CompanionRow {
  payload: Record<string, unknown>;
  updatedAt: string;
  deleted: boolean;
  /** The device that wrote this version. */
  writer: string;
}

export class FakeCompanion {
  private seq = 0;
  private sourceId = 0;
  private legacy: Uint8Array = new Uint8Array(0);
  private readonly consumed = new Map<string, Set<number>>();
  /** Updates read before the row they change, with the device that wrote them. */
  private readonly waiting: { entry: JournalEntry; from: string }[] = [];
  /** table → sync id → row, as the companion holds them. */
  readonly rows = new Map<string, Map<string, CompanionRow>>();
  private folderId: string | null = null;

  constructor(
    readonly cloud: CloudProvider,
    readonly deviceUuid: string,
    private keyBase64: string | null,
    /** How far its clock runs ahead of the true time (behind when negative). */
    readonly clockOffsetMs = 0,
  ) {}

  /** The time on its own clock. */
  now(): string {
    return new Date(Date.now() + this.clockOffsetMs).toISOString();
  }

  private key(): Buffer | null {
    return this.keyBase64 ? Buffer.from(this.keyBase64, 'base64') : null;
  }

  setKey(keyBase64: string | null): void {
    this.keyBase64 = keyBase64;
  }

  private async folder(): Promise<string> {
    this.folderId ??= await this.cloud.ensureSyncFolder();
    return this.folderId;
  }

  /** A journal entry as the companion writes it; `id` counts up. */
  entry(tableName: string, rowId: string, op: JournalEntry['op'], payload: unknown, rowUpdatedAt: string): JournalEntry {
    this.sourceId += 1;
    return { sourceId: this.sourceId, tableName, rowId, op, rowUpdatedAt, payload };
  }

  /** Keeps the entries in its own store (what the companion itself wrote). */
  private remember(entries: JournalEntry[], from: string): void {
    for (const e of entries) this.applyLocally(e, from);
  }

  private applyLocally(e: JournalEntry, from: string): void {
    if (!this.rows.has(e.tableName)) this.rows.set(e.tableName, new Map());
    const table = this.rows.get(e.tableName)!;
    const current = table.get(e.rowId);
    // An update of a child, material or photo carries only the changed fields, so it cannot
    // stand for a row held nowhere here. Segments are read device by device, so an edit can come
    // before the insert it follows: it waits for that insert. Over a deletion it is dropped.
    if (e.op === 'update' && PARTIAL_UPDATE_TABLES.has(e.tableName) && (!current || current.deleted)) {
      if (!current) this.waiting.push({ entry: e, from });
      return;
    }
    // Last writer wins, against the device that wrote the version it holds; it keeps no
    // conflicts, so a change that loses is dropped.
    if (from !== this.deviceUuid && current && !remoteWins(e.rowUpdatedAt, from, current.updatedAt, current.writer)) return;
    const payload = typeof e.payload === 'object' && e.payload !== null ? (e.payload as Record<string, unknown>) : {};
    if (e.tableName === 'enfants' && e.op === 'delete') this.dropRowsOfChild(e.rowId);
    table.set(e.rowId, {
      payload: e.op === 'delete' ? {} : { ...(current && !current.deleted ? current.payload : {}), ...payload },
      updatedAt: e.rowUpdatedAt,
      deleted: e.op === 'delete',
      writer: from,
    });
  }

  /**
   * A child goes with its ratings, daily reports and moment photos, as on every device: a device
   * that keeps the child after all sends them again.
   */
  private dropRowsOfChild(childSyncId: string): void {
    for (const table of ['ratings', 'comptes_rendus_jour']) {
      for (const id of [...(this.rows.get(table)?.keys() ?? [])]) if (id.startsWith(`${childSyncId}#`)) this.rows.get(table)!.delete(id);
    }
    const photos = this.rows.get('photos_moment');
    for (const [id, row] of [...(photos?.entries() ?? [])]) if (row.payload.enfant_sync_id === childSyncId) photos!.delete(id);
  }

  /** Applies, in arrival order, the waiting updates whose row has arrived since. */
  private retryWaiting(): void {
    const waiting = this.waiting.splice(0);
    for (const { entry, from } of waiting) this.applyLocally(entry, from);
  }

  /** Uploads the entries as its next segment; answers the file name. */
  async writeSegment(entries: JournalEntry[], format: SegmentFormat = 'MBJ2'): Promise<string> {
    this.remember(entries, this.deviceUuid);
    return this.writeSegmentBytes(encodeLines(entries), format);
  }

  /** Uploads raw journal text (half lines, a byte-order mark, bad lines) as its next segment. */
  async writeSegmentBytes(text: Uint8Array, format: SegmentFormat = 'MBJ2'): Promise<string> {
    this.seq += 1;
    const name = segmentName(this.deviceUuid, this.seq);
    const key = this.key();
    if (format !== 'plain' && !key) throw new Error('companion has no journal key');
    await this.cloud.writeFile(await this.folder(), name, format === 'plain' ? text : seal(key!, text, format));
    return name;
  }

  /** Appends to its legacy single-file journal (never enciphered). */
  async appendLegacy(entries: JournalEntry[] | Uint8Array): Promise<void> {
    const bytes = entries instanceof Uint8Array ? entries : encodeLines(entries);
    if (!(entries instanceof Uint8Array)) this.remember(entries, this.deviceUuid);
    this.legacy = new Uint8Array(Buffer.concat([this.legacy, bytes]));
    await this.cloud.writeFile(await this.folder(), `journal-${sanitize(this.deviceUuid)}.ndjson`, this.legacy);
  }

  /** Puts any file into the folder (names with 16 digits, a segment under an unknown key…). */
  async writeRaw(name: string, bytes: Uint8Array): Promise<void> {
    await this.cloud.writeFile(await this.folder(), name, bytes);
  }

  /**
   * One companion cycle: reads the other devices' unread segments, publishes its manifest, and
   * deletes its own segments that every other device acknowledges.
   */
  async sync(): Promise<void> {
    const folder = await this.folder();
    const listing = await this.cloud.listFiles(folder);
    const me = sanitize(this.deviceUuid);
    const segments = listing
      .map((f) => ({ f, m: SEGMENT.exec(f.name) }))
      .filter((x): x is { f: (typeof listing)[number]; m: RegExpExecArray } => x.m !== null && x.m[1] !== me)
      .map(({ f, m }) => ({ f, device: m[1], seq: Number(m[2]) }))
      .sort((a, b) => (a.device === b.device ? a.seq - b.seq : a.device < b.device ? -1 : 1));
    for (const { f, device, seq } of segments) {
      const done = this.consumed.get(device) ?? new Set<number>();
      if (done.has(seq)) continue;
      const plain = open(this.key(), await this.cloud.readFile(f.id));
      if (!plain) continue;
      for (const e of decodeLines(plain)) this.applyLocally(e, device);
      done.add(seq);
      this.consumed.set(device, done);
    }
    this.retryWaiting();
    const acked: Record<string, number> = {};
    for (const [device, set] of this.consumed) {
      let k = 0;
      while (set.has(k + 1)) k += 1;
      if (k > 0) acked[device] = k;
    }
    const manifest = JSON.stringify({ version: 1, deviceUuid: this.deviceUuid, acked });
    await this.cloud.writeFile(folder, `cursors-${sanitize(this.deviceUuid)}.json`, new Uint8Array(Buffer.from(manifest, 'utf8')));
    await this.purgeAcknowledged(listing, me);
  }

  private async purgeAcknowledged(listing: Awaited<ReturnType<CloudProvider['listFiles']>>, me: string): Promise<void> {
    const peers = new Set<string>();
    const acks = new Map<string, number>();
    for (const f of listing) {
      const device = deviceOfFile(f.name);
      if (device && device !== me) peers.add(device);
      const manifestOf = CURSORS.exec(f.name)?.[1];
      if (manifestOf && manifestOf !== me) {
        let acked = 0;
        try {
          const m = JSON.parse(Buffer.from(await this.cloud.readFile(f.id)).toString('utf8')) as { acked?: Record<string, unknown> };
          const n = m.acked?.[me];
          acked = typeof n === 'number' && Number.isInteger(n) && n >= 0 ? n : 0;
        } catch {
          // an unreadable manifest acknowledges nothing
        }
        acks.set(manifestOf, acked);
      }
    }
    if (peers.size === 0) return;
    const floor = Math.min(...[...peers].map((p) => acks.get(p) ?? 0));
    for (const f of listing) {
      const m = SEGMENT.exec(f.name);
      if (m && m[1] === me && Number(m[2]) <= floor) await this.cloud.deleteFile(f.id);
    }
  }

  /** The live row of a sync id as the companion holds it, or null. */
  row(table: string, syncId: string): Record<string, unknown> | null {
    const r = this.rows.get(table)?.get(syncId);
    return r && !r.deleted ? r.payload : null;
  }
}
