// A companion device for the sync tests. It speaks only through a `CloudProvider` and writes
// what the phone application writes: enciphered segments ("MBJ2", or the older "MBJ1"), plain
// ones, a growing legacy journal, partial payloads, its cursors manifest, and the deletion of
// its segments once acknowledged. It reads the desktop's segments into a small row store, and
// can put bad input into the folder.
import {
  concatBytes,
  decideConflict,
  decodeCursorsManifest,
  decodeJournalEntries,
  decryptSegment,
  encodeCursorsManifest,
  encodeJournalEntries,
  encryptSegment,
  importJournalKey,
  isEncipheredSegment,
  parseCursorsFileName,
  parseJournalFileName,
  sanitizeDeviceId,
  segmentFileName,
  cursorsFileName,
  selectSegmentKey,
  type CloudProvider,
  type JournalEntry,
} from '../sync';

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
  ) {}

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
    // The desktops' rule, against the device that wrote the version it holds; it keeps no
    // conflicts, so a change that loses is dropped.
    const { kind } = decideConflict({
      remoteUpdatedAt: e.rowUpdatedAt,
      localUpdatedAt: current?.updatedAt ?? null,
      remoteDeviceUuid: from,
      localDeviceUuid: current?.writer ?? this.deviceUuid,
    });
    if (from !== this.deviceUuid && kind === 'keep_local_and_record') return;
    const payload = typeof e.payload === 'object' && e.payload !== null ? (e.payload as Record<string, unknown>) : {};
    table.set(e.rowId, {
      payload: e.op === 'delete' ? {} : { ...(current && !current.deleted ? current.payload : {}), ...payload },
      updatedAt: e.rowUpdatedAt,
      deleted: e.op === 'delete',
      writer: from,
    });
  }

  /** Applies, in arrival order, the waiting updates whose row has arrived since. */
  private retryWaiting(): void {
    const waiting = this.waiting.splice(0);
    for (const { entry, from } of waiting) this.applyLocally(entry, from);
  }

  /** Uploads the entries as its next segment; answers the file name. */
  async writeSegment(entries: JournalEntry[], format: SegmentFormat = 'MBJ2'): Promise<string> {
    this.remember(entries, this.deviceUuid);
    return this.writeSegmentBytes(encodeJournalEntries(entries), format);
  }

  /** Uploads raw journal text (half lines, a byte-order mark, bad lines) as its next segment. */
  async writeSegmentBytes(text: Uint8Array, format: SegmentFormat = 'MBJ2'): Promise<string> {
    this.seq += 1;
    const name = segmentFileName(this.deviceUuid, this.seq);
    await this.cloud.writeFile(await this.folder(), name, await this.seal(text, format));
    return name;
  }

  private async seal(text: Uint8Array, format: SegmentFormat): Promise<Uint8Array> {
    if (format === 'plain') return text;
    if (!this.keyBase64) throw new Error('companion has no journal key');
    const key = await importJournalKey(this.keyBase64);
    const sealed = await encryptSegment(key, text);
    if (format === 'MBJ2') return sealed;
    // The older layout: magic "MBJ1", then IV and ciphertext, no key id.
    const v1 = new Uint8Array(sealed.length - 4);
    v1.set(new TextEncoder().encode('MBJ1'), 0);
    v1.set(sealed.subarray(8), 4);
    return v1;
  }

  /** Appends to its legacy single-file journal (never enciphered). */
  async appendLegacy(entries: JournalEntry[] | Uint8Array): Promise<void> {
    const bytes = entries instanceof Uint8Array ? entries : encodeJournalEntries(entries);
    if (!(entries instanceof Uint8Array)) this.remember(entries, this.deviceUuid);
    this.legacy = concatBytes([this.legacy, bytes]);
    await this.cloud.writeFile(await this.folder(), `journal-${sanitizeDeviceId(this.deviceUuid)}.ndjson`, this.legacy);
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
    const me = sanitizeDeviceId(this.deviceUuid);
    const keys = this.keyBase64 ? [await importJournalKey(this.keyBase64)] : [];
    const segments = listing
      .map((f) => ({ f, n: parseJournalFileName(f.name) }))
      .filter((x) => x.n && x.n.seq !== null && x.n.deviceUuid !== me)
      .sort((a, b) => (a.n!.deviceUuid === b.n!.deviceUuid ? a.n!.seq! - b.n!.seq! : a.n!.deviceUuid < b.n!.deviceUuid ? -1 : 1));
    for (const { f, n } of segments) {
      const done = this.consumed.get(n!.deviceUuid) ?? new Set<number>();
      if (done.has(n!.seq!)) continue;
      let bytes = await this.cloud.readFile(f.id);
      const key = await selectSegmentKey(keys, bytes);
      if (isEncipheredSegment(bytes) && !key) continue;
      if (key) bytes = await decryptSegment(key, bytes);
      for (const e of decodeJournalEntries(bytes).entries) this.applyLocally(e, n!.deviceUuid);
      done.add(n!.seq!);
      this.consumed.set(n!.deviceUuid, done);
    }
    this.retryWaiting();
    const acked: Record<string, number> = {};
    for (const [device, set] of this.consumed) {
      let k = 0;
      while (set.has(k + 1)) k += 1;
      if (k > 0) acked[device] = k;
    }
    await this.cloud.writeFile(folder, cursorsFileName(this.deviceUuid), encodeCursorsManifest({ version: 1, deviceUuid: this.deviceUuid, acked }));
    await this.purgeAcknowledged(listing, me);
  }

  private async purgeAcknowledged(listing: Awaited<ReturnType<CloudProvider['listFiles']>>, me: string): Promise<void> {
    const peers = new Set<string>();
    const acks = new Map<string, number>();
    for (const f of listing) {
      const device = parseJournalFileName(f.name)?.deviceUuid ?? parseCursorsFileName(f.name);
      if (device && device !== me) peers.add(device);
      const manifestOf = parseCursorsFileName(f.name);
      if (manifestOf && manifestOf !== me) {
        const m = decodeCursorsManifest(await this.cloud.readFile(f.id));
        acks.set(manifestOf, m?.acked[me] ?? 0);
      }
    }
    if (peers.size === 0) return;
    const floor = Math.min(...[...peers].map((p) => acks.get(p) ?? 0));
    for (const f of listing) {
      const n = parseJournalFileName(f.name);
      if (n?.deviceUuid === me && n.seq !== null && n.seq <= floor) await this.cloud.deleteFile(f.id);
    }
  }

  /** The live row of a sync id as the companion holds it, or null. */
  row(table: string, syncId: string): Record<string, unknown> | null {
    const r = this.rows.get(table)?.get(syncId);
    return r && !r.deleted ? r.payload : null;
  }
}
