// One sync cycle: push this device's pending operations as journal segments, pull the other
// devices' files through the conflict rule and the merger, publish what was consumed, delete
// own segments every peer has consumed, and purge old pushed operations.
import { deleteSettings, getSettings, setSettings, withTransaction, type Row, type Transaction } from '../db';
import { hostErrorKind } from '../host';
import {
  closeSyncConflictsOfRow,
  countPendingSyncOperations,
  deleteJournalCursors,
  getJournalCursor,
  listJournalCursors,
  listPendingSyncOperations,
  markSyncOperationsSynced,
  purgeSyncedOperations,
  recordOpenSyncConflict,
  setJournalCursor,
  type PendingSyncOperation,
} from './journal/bookkeeping';
import { differingFields } from './journal/conflictDetails';
import { isSettlement } from './journal/journalPayloads';
import type { CloudFile, CloudProvider } from './cloud/cloudProvider';
import { CloudAnswerTooLargeError } from './cloud/cloudRequest';
import { decideConflict } from './journal/conflictRule';
import { decodeCursorsManifest, encodeCursorsManifest } from './journal/cursorsManifest';
import { DELETED_CHILD_WAIT, deferEntry, forgetDeferredEntry, takeLiveDeferredEntries } from './journal/deferredEntries';
import { pruneKeptAside } from './journal/keptAside';
import {
  COPIED_REASONS,
  HELD_MAX_AGE_DAYS,
  dropExpiredHeldSegments,
  holdSegment,
  listHeldSegments,
  readHeldSegment,
  releaseHeldSegment,
  type HeldFile,
  type HeldSegment,
} from './journal/heldSegments';
import { decryptSegment, encryptSegment, isEncipheredSegment, isLaterSegmentFormat, selectSegmentKey } from './journal/journalCipher';
import { concatBytes, decodeJournalEntries, encodeJournalEntries, type JournalEntry } from './journal/journalCodec';
import { parseTextList } from './journal/jsonText';
import { readRetiredDevices, writeRetiredDevices } from './journal/retiredDevices';
import { markJournalKeyShared, type JournalKeyring } from './journal/journalKeys';
import {
  cursorsFileName,
  parseCursorsFileName,
  parseJournalFileName,
  sanitizeDeviceId,
  segmentFileName,
} from './journal/journalNames';
import type { RepoMergeHandler } from './journal/repoMerge';
import { remoteComparisonTime } from './journal/syncTime';
import {
  ACK_FLOOR_SETTINGS_KEY,
  ENCRYPTION_INCOMPLETE_SETTINGS_KEY,
  KNOWN_PEERS_SETTINGS_KEY,
  NEXT_SEQ_SETTINGS_KEY,
  RESEED_PENDING_SETTINGS_KEY,
} from './syncSettingsKeys';

export const SEGMENT_MAX_OPERATIONS = 1000;
export const SEGMENT_MAX_TEXT_BYTES = 8 * 1024 * 1024;
export const PEER_FILE_MAX_BYTES = 64 * 1024 * 1024;

export interface SyncEngineConfig {
  cloud: CloudProvider;
  thisDeviceUuid: string;
  merger: RepoMergeHandler;
  /** Null when this device has no usable journal key: then nothing is pushed. */
  keyring: JournalKeyring | null;
  /** Told after each segment sent and each file read, so a page can show a long cycle moving. */
  onProgress?: (progress: SyncProgress) => void;
}

export interface SyncProgress {
  /** Operations waiting when the cycle began (raised if more were sent meanwhile). */
  pendingAtStart: number;
  sent: number;
  filesToRead: number;
  filesRead: number;
}

export interface PullOutcome {
  pulledCount: number;
  conflictsCount: number;
  encryptionIncomplete: boolean;
  sawFreshSegment: boolean;
}

export interface SyncResult {
  pushedCount: number;
  pulledCount: number;
  conflictsCount: number;
  errorCount: number;
  durationMs: number;
}

export type EntryResult = 'applied' | 'conflict' | 'noop' | 'deferred';

const ZERO: PullOutcome = { pulledCount: 0, conflictsCount: 0, encryptionIncomplete: false, sawFreshSegment: false };

const addOutcomes = (a: PullOutcome, b: PullOutcome): PullOutcome => ({
  pulledCount: a.pulledCount + b.pulledCount,
  conflictsCount: a.conflictsCount + b.conflictsCount,
  encryptionIncomplete: a.encryptionIncomplete || b.encryptionIncomplete,
  sawFreshSegment: a.sawFreshSegment || b.sawFreshSegment,
});

// A refusal by the database (a constraint, a value of the wrong kind) concerns one entry; any
// other failure (the host gone, a bug) must fail the file so that nothing is consumed unread.
const isDatabaseRefusal = (error: unknown) => hostErrorKind(error) === 'constraint';

/** A file met a refusal while applied without a savepoint per entry: it is applied again with them. */
class RefusedEntry extends Error {}

/**
 * `work`, its database refusal turned into RefusedEntry. Without savepoints the merger's writes
 * are queued, so a refusal may surface at a later entry's call or at the final flush: it is still
 * one of this file's entries, and the guarded run finds which.
 */
async function refusalsAsRefusedEntry<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    throw isDatabaseRefusal(error) ? new RefusedEntry(error instanceof Error ? error.message : String(error)) : error;
  }
}

// An edit of these tables names only the fields it changed: over a row deleted here it cannot
// stand alone, and it meets a deletion that the other device did not know of.
const PARTIAL_EDIT_TABLES: ReadonlySet<string> = new Set(['enfants', 'materiel', 'photos_moment']);

const minutesOf = (ms: number) => `${Math.round(ms / 60_000)} min`;

// The files of a later format tried since the program started: they are read again from the
// folder at the next start, which may be of a version that reads them.
const triedLaterFormats = new Set<string>();

/** Forgets the later formats tried, as a new start of the program does. */
export function _resetTriedLaterFormats(): void {
  triedLaterFormats.clear();
}

function parseFloors(value: string | null): Record<string, number> {
  try {
    const o: unknown = value ? JSON.parse(value) : {};
    if (typeof o !== 'object' || o === null || Array.isArray(o)) return {};
    return Object.fromEntries(
      Object.entries(o as Record<string, unknown>).filter((e): e is [string, number] => Number.isInteger(e[1]) && (e[1] as number) >= 0),
    );
  } catch {
    return {};
  }
}

/** The losing change would leave the row as it is held here: a deletion of a row gone, or the same values. */
async function equalsHeld(entry: JournalEntry, localRow: Row | null): Promise<boolean> {
  if (entry.op === 'delete') return localRow === null;
  if (localRow === null) return false;
  const payload = typeof entry.payload === 'object' && entry.payload !== null && !Array.isArray(entry.payload) ? entry.payload : {};
  return (await differingFields(entry.tableName, localRow, payload as Record<string, unknown>)).length === 0;
}

const cardKey = (entry: JournalEntry) => `${entry.tableName}\u0000${entry.rowId}`;

function toEntry(op: PendingSyncOperation): JournalEntry {
  let payload: unknown;
  try {
    payload = JSON.parse(op.payloadJson);
  } catch {
    payload = op.payloadJson;
  }
  return { sourceId: op.id, tableName: op.tableName, rowId: op.rowId, op: op.op, rowUpdatedAt: op.rowUpdatedAt, payload };
}

export class SyncEngine {
  private readonly me: string;
  private progress: SyncProgress = { pendingAtStart: 0, sent: 0, filesToRead: 0, filesRead: 0 };
  /** Set by the maintenance when every other device has read all this device has sent. */
  private journalReadByAll = false;
  /** The rows with an open conflict, read once per merge transaction (most rows have none). */
  private openCards: Set<string> | null = null;

  constructor(private readonly config: SyncEngineConfig) {
    this.me = sanitizeDeviceId(config.thisDeviceUuid);
  }

  private report(change: Partial<SyncProgress>): void {
    const next = { ...this.progress, ...change };
    next.pendingAtStart = Math.max(next.pendingAtStart, next.sent);
    this.progress = next;
    try {
      this.config.onProgress?.({ ...next });
    } catch (error) {
      console.warn('[sync-engine] progress listener failed (ignored):', error);
    }
  }

  async syncOnce(): Promise<SyncResult> {
    const started = performance.now();
    let errorCount = 0;
    if (this.config.onProgress) {
      const pending = await countPendingSyncOperations().catch(() => 0);
      this.report({ pendingAtStart: pending, sent: 0, filesToRead: 0, filesRead: 0 });
    }
    const folderId = await this.config.cloud.ensureSyncFolder();
    let listing: CloudFile[] = [];
    let listingOk = true;
    try {
      listing = await this.config.cloud.listFiles(folderId);
    } catch (error) {
      console.warn('[sync-engine] listFiles failed:', error);
      errorCount += 1;
      listingOk = false;
    }
    let pushedCount = 0;
    try {
      pushedCount = await this.push(folderId, listing, listingOk);
    } catch (error) {
      console.warn('[sync-engine] push failed:', error);
      errorCount += 1;
    }
    let pulled = ZERO;
    try {
      pulled = await this.pullAll(listing);
    } catch (error) {
      console.warn('[sync-engine] pull failed:', error);
      errorCount += 1;
    }
    if (errorCount === 0 && (pulled.sawFreshSegment || pulled.encryptionIncomplete)) {
      await this.setEncryptionIncomplete(pulled.encryptionIncomplete).catch(() => undefined);
    }
    try {
      await this.maintainJournal(folderId, listing, listingOk);
    } catch (error) {
      console.warn('[sync-engine] journal maintenance failed:', error);
    }
    try {
      await pruneKeptAside(this.journalReadByAll);
    } catch (error) {
      console.warn('[sync-engine] pruning the copies kept aside failed:', error);
    }
    try {
      await purgeSyncedOperations(30);
    } catch (error) {
      console.warn('[sync-engine] pruning sync_operations failed:', error);
    }
    return {
      pushedCount,
      pulledCount: pulled.pulledCount,
      conflictsCount: pulled.conflictsCount,
      errorCount,
      durationMs: Math.round(performance.now() - started),
    };
  }

  // --- push ----------------------------------------------------------------------------------

  /** Sends the whole outbox, segment after segment; answers the number of operations sent. */
  async push(folderId: string, listing: CloudFile[], listingOk = true): Promise<number> {
    let pushed = 0;
    let lastSeq: number | null = null;
    for (;;) {
      const pending = await listPendingSyncOperations(SEGMENT_MAX_OPERATIONS);
      if (pending.length === 0) return pushed;
      // A failed listing hides segments that a push whose bookkeeping failed left behind:
      // numbering from the stored number alone could then replace one of them.
      if (!listingOk) throw new Error('listage du dossier en échec — envoi reporté');
      const keyring = this.config.keyring;
      if (!keyring) throw new Error('clé de journal inutilisable');
      const batch = this.takeSegmentBatch(pending);
      const plain = concatBytes(batch.lines);
      const bytes = await encryptSegment(keyring.current, plain);
      const seq: number = lastSeq === null ? await this.nextSequenceNumber(listing) : lastSeq + 1;
      await this.config.cloud.writeFile(folderId, segmentFileName(this.config.thisDeviceUuid, seq), bytes);
      await withTransaction(async (tx) => {
        await setSettings(NEXT_SEQ_SETTINGS_KEY, String(seq), tx);
        await markSyncOperationsSynced(batch.ids, tx);
      });
      lastSeq = seq;
      pushed += batch.ids.length;
      this.report({ sent: this.progress.sent + batch.ids.length });
    }
  }

  /** The first operations that fit one segment: at most 8 MiB of text, always at least one. */
  private takeSegmentBatch(pending: PendingSyncOperation[]): { ids: number[]; lines: Uint8Array[] } {
    const ids: number[] = [];
    const lines: Uint8Array[] = [];
    let size = 0;
    for (const op of pending) {
      const line = encodeJournalEntries([toEntry(op)]);
      if (lines.length > 0 && size + line.length > SEGMENT_MAX_TEXT_BYTES) break;
      ids.push(op.id);
      lines.push(line);
      size += line.length;
    }
    return { ids, lines };
  }

  private async nextSequenceNumber(listing: CloudFile[]): Promise<number> {
    const stored = Number.parseInt((await getSettings(NEXT_SEQ_SETTINGS_KEY)) ?? '', 10);
    let highest = Number.isFinite(stored) && stored > 0 ? stored : 0;
    if (this.me !== '') {
      for (const file of listing) {
        const parsed = parseJournalFileName(file.name);
        if (parsed?.deviceUuid === this.me && parsed.seq !== null) highest = Math.max(highest, parsed.seq);
      }
    }
    return highest + 1;
  }

  // --- pull ----------------------------------------------------------------------------------

  async pullAll(listing: CloudFile[]): Promise<PullOutcome> {
    const dropped = await dropExpiredHeldSegments();
    if (dropped > 0) console.warn(`[sync-engine] ${dropped} unreadable file(s) of another device dropped after ${HELD_MAX_AGE_DAYS} days`);
    const held = new Map((await listHeldSegments()).map((h) => [h.name, h]));
    const listed = listing
      .map((file) => ({ file, name: parseJournalFileName(file.name) }))
      .filter((f): f is { file: CloudFile; name: NonNullable<typeof f.name> } => f.name !== null && f.name.deviceUuid !== this.me);
    const names = new Set(listed.map((f) => f.file.name));
    const fromCopies = [];
    for (const h of held.values()) {
      if (names.has(h.name)) continue;
      // A copy kept whole is tried again once its owner has deleted the file; one known by name
      // only is forgotten with the file.
      if (h.reason === 'no_key') fromCopies.push({ file: { id: '', name: h.name, size: 0, modifiedAt: '' }, name: { deviceUuid: h.deviceUuid, seq: h.seq } });
      else if (!COPIED_REASONS.has(h.reason)) await releaseHeldSegment(h.name);
    }
    const files = [...listed.filter((f) => this.worthReading(f.file, held.get(f.file.name))), ...fromCopies]
      .sort((a, b) => {
        if (a.name.deviceUuid !== b.name.deviceUuid) return a.name.deviceUuid < b.name.deviceUuid ? -1 : 1;
        return (a.name.seq ?? -1) - (b.name.seq ?? -1);
      });
    let total = ZERO;
    this.report({ filesToRead: files.length, filesRead: 0 });
    for (const [index, { file, name }] of files.entries()) {
      const segment: HeldSegment = { name: file.name, deviceUuid: name.deviceUuid, seq: name.seq ?? 0 };
      if (file.size > PEER_FILE_MAX_BYTES) {
        console.warn(`[sync-engine] file ${file.name} too large (${file.size} bytes > 64 MiB), skipped`);
        await holdSegment(segment, null, 'too_large', file.size);
      } else {
        try {
          const outcome =
            name.seq === null ? await this.pullLegacyFile(file, name.deviceUuid) : await this.pullSegmentFile(file, name.deviceUuid);
          total = addOutcomes(total, outcome);
        } catch (error) {
          // A file larger than its listing said is skipped as a declared one is: it must not fail
          // every cycle to come.
          if (!(error instanceof CloudAnswerTooLargeError)) throw error;
          console.warn(`[sync-engine] file ${file.name} larger than listed, skipped:`, error);
          await holdSegment(segment, null, 'too_large', file.size);
        }
      }
      this.report({ filesRead: index + 1 });
    }
    const retried = await this.retryDeferredEntries();
    return { ...total, pulledCount: total.pulledCount + retried.pulledCount, conflictsCount: total.conflictsCount + retried.conflictsCount };
  }

  /**
   * Whether a listed file is to be read in this cycle, given what is held of it: not a refused or
   * corrupt one, nor one skipped as too large while its size stays, nor one of a later format
   * already tried since the program started.
   */
  private worthReading(file: CloudFile, held: HeldFile | undefined): boolean {
    if (!held || held.reason === 'no_key') return true;
    if (held.reason === 'too_large') return held.size !== file.size;
    if (held.reason === 'later_format') return !triedLaterFormats.has(file.name);
    return false;
  }

  async pullLegacyFile(file: CloudFile, deviceUuid: string): Promise<PullOutcome> {
    const offset = await getJournalCursor(deviceUuid);
    if (file.size <= offset) return ZERO;
    const bytes = await this.config.cloud.readFile(file.id);
    const decoded = decodeJournalEntries(bytes.subarray(Math.min(offset, bytes.length)));
    if ((this.config.keyring?.all.length ?? 0) > 0 && this.config.keyring?.shared) {
      // The older single-file journal is never enciphered: once the key has reached another
      // device, what it adds can only come from a writer that does not hold it.
      console.warn(`[sync-engine] unenciphered journal ${file.name} refused: the journal is enciphered since the pairing`);
      await withTransaction(async (tx) => {
        await holdSegment({ name: file.name, deviceUuid, seq: 0 }, null, 'refused', file.size, tx);
        await setJournalCursor(deviceUuid, offset + decoded.consumedBytes, tx);
      });
      return { ...ZERO, sawFreshSegment: true };
    }
    const counts = await this.applyEntries(decoded.entries, deviceUuid, (tx) =>
      setJournalCursor(deviceUuid, offset + decoded.consumedBytes, tx),
    );
    return { ...counts, encryptionIncomplete: false, sawFreshSegment: true };
  }

  /**
   * One segment of another device, read from the folder or from the copy held here. One that
   * cannot be read now is held (see ./heldSegments) and not consumed: one without its key is
   * tried again at every cycle, without holding back the acknowledgement of the others.
   */
  async pullSegmentFile(file: CloudFile, deviceUuid: string): Promise<PullOutcome> {
    if ((await getJournalCursor(file.name)) > 0) {
      if (file.id === '') await releaseHeldSegment(file.name);
      return ZERO;
    }
    const segment = { name: file.name, deviceUuid, seq: parseJournalFileName(file.name)?.seq ?? 0 };
    const held = await readHeldSegment(file.name);
    let bytes = held ?? (await this.config.cloud.readFile(file.id));
    const keyring = this.config.keyring;
    const keys = keyring?.all ?? [];
    /** Keeps what cannot be read now; a refused or corrupt file beyond the bounds is consumed unread. */
    const unusable = async (reason: 'no_key' | 'refused' | 'corrupt'): Promise<PullOutcome> => {
      // A copy tried again stays as it is while it still lacks its key.
      const kept = held !== null && reason === 'no_key' ? true : await holdSegment(segment, bytes, reason, file.size);
      if (!kept && reason !== 'no_key') {
        console.warn(`[sync-engine] segment ${file.name} dropped: the copies kept aside reached their limit`);
        await setJournalCursor(file.name, Math.max(1, file.size));
      }
      return { ...ZERO, encryptionIncomplete: reason === 'no_key', sawFreshSegment: true };
    };
    let plainWhileKeyed = false;
    if (isLaterSegmentFormat(bytes)) {
      console.warn(`[sync-engine] segment ${file.name} of a later format, kept aside for a later version`);
      triedLaterFormats.add(file.name);
      await holdSegment(segment, null, 'later_format', file.size);
      return ZERO;
    }
    if (isEncipheredSegment(bytes)) {
      const key = await selectSegmentKey(keys, bytes);
      if (!key) {
        console.warn(
          `[sync-engine] enciphered segment ${file.name} without a matching key, skipped (pair again to decipher it)`,
        );
        return unusable('no_key');
      }
      try {
        bytes = await decryptSegment(key, bytes);
      } catch (error) {
        console.warn(`[sync-engine] deciphering segment ${file.name} failed, skipped:`, error);
        return unusable('corrupt');
      }
      if (!keyring?.shared) await markJournalKeyShared();
    } else if (keys.length > 0 && keyring?.shared) {
      // Once the key has reached another device, a segment without the cipher can only come
      // from a writer that does not hold it.
      console.warn(`[sync-engine] unenciphered segment ${file.name} refused: the journal is enciphered since the pairing`);
      return unusable('refused');
    } else {
      plainWhileKeyed = keys.length > 0;
    }
    const { entries } = decodeJournalEntries(bytes);
    const counts = await this.applyEntries(entries, deviceUuid, async (tx) => {
      await setJournalCursor(file.name, Math.max(1, file.size), tx);
      // Whatever was held of it, its copy or its name.
      await releaseHeldSegment(file.name, tx);
    });
    return { ...counts, encryptionIncomplete: plainWhileKeyed, sawFreshSegment: true };
  }

  /**
   * Applies a file's entries and records its cursor in one transaction, the row states read at
   * once and written back at the end, the merger's writes sent in batches. An entry the database
   * refuses must be rolled back alone: the file is then applied again from the start with a
   * savepoint per entry, each entry's writes sent before its savepoint is released.
   */
  async applyEntries(
    entries: JournalEntry[],
    deviceUuid: string,
    recordCursor: (tx: Transaction) => Promise<void> = async () => undefined,
  ): Promise<{ pulledCount: number; conflictsCount: number }> {
    const run = (guarded: boolean) =>
      withTransaction(async (tx) => {
        this.openCards = null;
        const merger = this.config.merger.bind(tx);
        await merger.preload(entries);
        const counts = { pulledCount: 0, conflictsCount: 0 };
        for (const entry of entries) {
          const result = await this.processInSavepoint(tx, merger, entry, deviceUuid, null, guarded);
          if (result === 'applied' || result === 'conflict') counts.pulledCount += 1;
          if (result === 'conflict') counts.conflictsCount += 1;
        }
        // Without savepoints, the writes still queued are the last entries': a refusal here is theirs.
        await (guarded ? merger.flush() : refusalsAsRefusedEntry(() => merger.flush()));
        await recordCursor(tx);
        return counts;
      });
    try {
      return await run(false);
    } catch (error) {
      if (!(error instanceof RefusedEntry)) throw error;
      return run(true);
    }
  }

  private async processInSavepoint(
    tx: Transaction,
    merger: RepoMergeHandler,
    entry: JournalEntry,
    deviceUuid: string,
    deferredId: number | null,
    guarded = true,
  ): Promise<EntryResult | 'refused'> {
    if (!guarded) return refusalsAsRefusedEntry(() => this.processEntry(entry, deviceUuid, merger, tx, deferredId));
    // The row states kept in memory and the queued writes of the entries before must reach the
    // database before the savepoint, so that a rollback to it undoes this entry alone.
    await merger.flush();
    await tx.execute('SAVEPOINT sync_entry');
    try {
      const result = await this.processEntry(entry, deviceUuid, merger, tx, deferredId);
      await merger.flush();
      await tx.execute('RELEASE sync_entry');
      return result;
    } catch (error) {
      if (!isDatabaseRefusal(error)) throw error;
      merger.forget();
      await tx.execute('ROLLBACK TO sync_entry');
      await tx.execute('RELEASE sync_entry');
      console.warn(`[repo-merge] ${entry.tableName}/${entry.rowId} refused by the database, entry skipped:`, error);
      if (deferredId !== null) await forgetDeferredEntry(tx, deferredId);
      return 'refused';
    }
  }

  async processEntry(
    entry: JournalEntry,
    deviceUuid: string,
    merger: RepoMergeHandler,
    tx: Transaction,
    deferredId: number | null = null,
  ): Promise<EntryResult> {
    const version = await merger.getLocalVersion(entry.tableName, entry.rowId);
    const local = version?.rowUpdatedAt ?? null;
    const compared = remoteComparisonTime(entry.rowUpdatedAt, local, Date.now());
    if (compared.aheadMs !== null) {
      console.warn(
        `[sync] clock ahead by ${minutesOf(compared.aheadMs)} on ${deviceUuid} (${entry.tableName}/${entry.rowId}): compared as this device's time + 1 ms`,
      );
    }
    // At equal times the remote device is weighed against the one that wrote the version held
    // here, which is this device only when the version was written here.
    let { kind } = decideConflict({
      remoteUpdatedAt: compared.time,
      localUpdatedAt: local,
      remoteDeviceUuid: deviceUuid,
      localDeviceUuid: version?.writerUuid ?? this.config.thisDeviceUuid,
    });
    // A device's own later version stands for its earlier ones (an entry that waited, one read
    // again): nothing to choose.
    if (kind === 'keep_local_and_record' && version?.writerUuid === deviceUuid) kind = 'noop';
    // An edit made on another device after a deletion made here: the user chooses.
    if (kind === 'apply_remote' && version?.deleted && entry.op === 'update' && PARTIAL_EDIT_TABLES.has(entry.tableName)) {
      kind = 'keep_local_and_record';
    }
    let result: EntryResult = 'noop';
    if (kind === 'apply_remote') {
      const outcome = await merger.applyRemote(entry, deviceUuid);
      if (outcome.status === 'deferred') {
        if (deferredId === null) await deferEntry(tx, entry, deviceUuid, outcome.waitTable, outcome.waitSyncId);
        return 'deferred';
      }
      // Both sides of an open conflict about the row are older than what is held now: the
      // question was settled elsewhere (or the row changed again there) and is asked no more.
      if (outcome.status === 'applied' && (await this.hasOpenCard(tx, entry))) await closeSyncConflictsOfRow(entry.tableName, entry.rowId, tx);
      result = 'applied';
    } else if (kind === 'keep_local_and_record') {
      result = await this.recordLosingChange(entry, merger, tx, local);
    }
    if (deferredId !== null) await forgetDeferredEntry(tx, deferredId);
    return result;
  }

  /**
   * A change that lost against the version held here becomes the row's open conflict, unless it
   * asks nothing: a settlement made on another device (the later one made here or elsewhere
   * stands), or a version equal to the one held.
   */
  private async recordLosingChange(
    entry: JournalEntry,
    merger: RepoMergeHandler,
    tx: Transaction,
    local: string | null,
  ): Promise<EntryResult> {
    if (isSettlement(entry.payload)) return 'noop';
    const localRow = await merger.getLocalPayload(entry.tableName, entry.rowId);
    if (await equalsHeld(entry, localRow)) return 'noop';
    await recordOpenSyncConflict(
      {
        tableName: entry.tableName,
        rowId: entry.rowId,
        localPayloadJson: JSON.stringify(localRow),
        localUpdatedAt: local ?? '',
        remotePayloadJson: JSON.stringify(entry.payload),
        remoteUpdatedAt: entry.rowUpdatedAt,
        remoteOp: entry.op,
      },
      tx,
    );
    (await this.openCardsOf(tx)).add(cardKey(entry));
    return 'conflict';
  }

  private async openCardsOf(tx: Transaction): Promise<Set<string>> {
    this.openCards ??= new Set(
      (await tx.select<{ table_name: string; row_id: string }>('SELECT table_name, row_id FROM sync_conflicts WHERE resolved_at IS NULL'))
        .map((r) => `${r.table_name}\u0000${r.row_id}`),
    );
    return this.openCards;
  }

  private async hasOpenCard(tx: Transaction, entry: JournalEntry): Promise<boolean> {
    return (await this.openCardsOf(tx)).has(cardKey(entry));
  }

  /** Tries again, in arrival order, the entries that waited for something to arrive. */
  async retryDeferredEntries(): Promise<{ pulledCount: number; conflictsCount: number }> {
    return withTransaction(async (tx) => {
      this.openCards = null;
      const merger = this.config.merger.bind(tx);
      const counts = { pulledCount: 0, conflictsCount: 0 };
      for (const waiting of await takeLiveDeferredEntries(tx)) {
        const result = await this.processInSavepoint(tx, merger, waiting.entry, waiting.sourceDevice, waiting.id);
        if (result === 'applied' && waiting.waitTable === DELETED_CHILD_WAIT) {
          await merger.journalAsKeptChildRow(waiting.entry.tableName, waiting.entry.rowId);
          await merger.flush();
        }
        if (result === 'applied' || result === 'conflict') counts.pulledCount += 1;
        if (result === 'conflict') counts.conflictsCount += 1;
      }
      return counts;
    });
  }

  async setEncryptionIncomplete(incomplete: boolean): Promise<void> {
    if (incomplete) await setSettings(ENCRYPTION_INCOMPLETE_SETTINGS_KEY, '1');
    else await deleteSettings(ENCRYPTION_INCOMPLETE_SETTINGS_KEY);
  }

  // --- maintenance ---------------------------------------------------------------------------

  async maintainJournal(folderId: string, listing: CloudFile[], listingOk: boolean): Promise<void> {
    if (listingOk) await this.raiseAckFloors(listing);
    const acked = await this.publishManifest(folderId);
    if (listingOk) {
      try {
        await this.noteNewPeers(listing);
      } catch (error) {
        console.warn('[sync-engine] looking for new peers failed (ignored):', error);
      }
    }
    const retired = await readRetiredDevices();
    const manifests = await this.readPeerManifests(listing);
    await this.purgeAckedSegments(listing, retired, manifests);
    if (listingOk) {
      await this.pruneStaleCursors(listing);
      await this.clearRetiredDevices(listing, acked, retired, manifests);
    }
  }

  /**
   * A peer deletes its segments once every device has consumed them, and the cursors of deleted
   * segments are then dropped here. The floor keeps the acknowledgement from falling back: what
   * lies below a peer's lowest listed segment is gone for good.
   */
  private async raiseAckFloors(listing: CloudFile[]): Promise<void> {
    const floors = parseFloors(await getSettings(ACK_FLOOR_SETTINGS_KEY));
    const lowest = new Map<string, number>();
    for (const file of listing) {
      const parsed = parseJournalFileName(file.name);
      if (!parsed || parsed.seq === null || parsed.deviceUuid === this.me) continue;
      lowest.set(parsed.deviceUuid, Math.min(lowest.get(parsed.deviceUuid) ?? Infinity, parsed.seq));
    }
    let changed = false;
    for (const [device, seq] of lowest) {
      if (seq - 1 > (floors[device] ?? 0)) {
        floors[device] = seq - 1;
        changed = true;
      }
    }
    if (changed) await setSettings(ACK_FLOOR_SETTINGS_KEY, JSON.stringify(floors));
  }

  /** Publishes what this device has read of each other device; answers it. */
  async publishManifest(folderId: string): Promise<Record<string, number>> {
    const floors = parseFloors(await getSettings(ACK_FLOOR_SETTINGS_KEY));
    const consumed = new Map<string, Set<number>>();
    for (const cursor of await listJournalCursors()) {
      const parsed = parseJournalFileName(cursor.deviceUuid);
      if (cursor.lastOffset <= 0 || !parsed || parsed.seq === null || parsed.deviceUuid === this.me) continue;
      if (!consumed.has(parsed.deviceUuid)) consumed.set(parsed.deviceUuid, new Set());
      consumed.get(parsed.deviceUuid)!.add(parsed.seq);
    }
    // A held segment is past, for the acknowledgement: its copy here is tried again.
    for (const held of await listHeldSegments()) {
      if (!COPIED_REASONS.has(held.reason)) continue;
      if (!consumed.has(held.deviceUuid)) consumed.set(held.deviceUuid, new Set());
      consumed.get(held.deviceUuid)!.add(held.seq);
    }
    const acked: Record<string, number> = {};
    for (const device of new Set([...consumed.keys(), ...Object.keys(floors)])) {
      const set = consumed.get(device) ?? new Set<number>();
      let n = floors[device] ?? 0;
      while (set.has(n + 1)) n += 1;
      if (n > 0) acked[device] = n;
    }
    await this.config.cloud.writeFile(
      folderId,
      cursorsFileName(this.config.thisDeviceUuid),
      encodeCursorsManifest({ version: 1, deviceUuid: this.config.thisDeviceUuid, acked }),
    );
    // What was published never goes back, even once the cursors behind it are dropped.
    const raised = { ...floors, ...acked };
    if (JSON.stringify(raised) !== JSON.stringify(floors)) await setSettings(ACK_FLOOR_SETTINGS_KEY, JSON.stringify(raised));
    return acked;
  }

  /** The other devices present in the listing, in the order it first shows them. */
  private peersIn(listing: CloudFile[]): string[] {
    const peers: string[] = [];
    for (const file of listing) {
      const device = parseJournalFileName(file.name)?.deviceUuid ?? parseCursorsFileName(file.name);
      if (device !== null && device !== undefined && device !== this.me && !peers.includes(device)) peers.push(device);
    }
    return peers;
  }

  async noteNewPeers(listing: CloudFile[]): Promise<void> {
    const present = this.peersIn(listing);
    const stored = await getSettings(KNOWN_PEERS_SETTINGS_KEY);
    const firstTime = stored === null;
    const known = parseTextList(stored);
    const fresh = present.filter((d) => !known.includes(d));
    if (fresh.length === 0 && !firstTime) return;
    const union = [...new Set([...known, ...present])].sort();
    await setSettings(KNOWN_PEERS_SETTINGS_KEY, JSON.stringify(union));
    if (fresh.length > 0 && !firstTime) {
      console.info(`[sync-engine] new device(s) in the folder: ${fresh.join(', ')}; the library will be sent again`);
      await setSettings(RESEED_PENDING_SETTINGS_KEY, '1');
    }
  }

  /** Whether nothing waits to be sent and every segment sent is numbered at most `floor`. */
  private async sentAllUpTo(floor: number): Promise<boolean> {
    if ((await countPendingSyncOperations()) > 0) return false;
    const last = Number.parseInt((await getSettings(NEXT_SEQ_SETTINGS_KEY)) ?? '', 10);
    return !Number.isFinite(last) || last <= floor;
  }

  /** What each other device's manifest in the listing acknowledges; an unreadable one is left out. */
  private async readPeerManifests(listing: CloudFile[]): Promise<Map<string, Record<string, number>>> {
    const manifests = new Map<string, Record<string, number>>();
    for (const file of listing) {
      const device = parseCursorsFileName(file.name);
      if (device === null || device === this.me) continue;
      try {
        const manifest = decodeCursorsManifest(await this.config.cloud.readFile(file.id));
        if (manifest) manifests.set(device, manifest.acked);
      } catch {
        // An unreadable manifest acknowledges nothing.
      }
    }
    return manifests;
  }

  /**
   * Deletes this device's segments that every other device present has read. Ids this computer
   * had before a restore read nothing any more: they hold nothing back.
   */
  async purgeAckedSegments(
    listing: CloudFile[],
    retired: readonly string[] = [],
    manifests?: Map<string, Record<string, number>>,
  ): Promise<number> {
    const gone = new Set(retired.map(sanitizeDeviceId));
    const peers = this.peersIn(listing).filter((p) => !gone.has(p));
    if (peers.length === 0) {
      // No other device: none can still send an edit that crossed a deletion.
      this.journalReadByAll = (await countPendingSyncOperations()) === 0;
      return 0;
    }
    const acks = manifests ?? (await this.readPeerManifests(listing));
    const floor = Math.min(...peers.map((p) => acks.get(p)?.[this.me] ?? 0));
    this.journalReadByAll = await this.sentAllUpTo(floor);
    if (floor <= 0) return 0;
    let deleted = 0;
    for (const file of listing) {
      const parsed = parseJournalFileName(file.name);
      if (parsed?.deviceUuid !== this.me || parsed.seq === null || parsed.seq > floor) continue;
      try {
        await this.config.cloud.deleteFile(file.id);
        deleted += 1;
      } catch (error) {
        console.warn(`[sync-engine] pruning segment failed: ${file.name}`, error);
      }
    }
    return deleted;
  }

  /**
   * Clears from the folder what the ids this computer had before a restore left there: their
   * manifest at once (it acknowledges nothing any more), their segments once this device and
   * every other device present have read them. An id whose files are all gone is forgotten.
   */
  private async clearRetiredDevices(
    listing: CloudFile[],
    mine: Record<string, number>,
    retired: readonly string[],
    manifests: Map<string, Record<string, number>>,
  ): Promise<void> {
    if (retired.length === 0) return;
    const gone = new Set(retired.map(sanitizeDeviceId));
    const readers = this.peersIn(listing).filter((p) => !gone.has(p));
    const left: string[] = [];
    for (const id of retired) {
      const device = sanitizeDeviceId(id);
      const files = listing.filter((f) => (parseJournalFileName(f.name)?.deviceUuid ?? parseCursorsFileName(f.name)) === device);
      if (files.length === 0) continue;
      left.push(id);
      const floor = Math.min(mine[device] ?? 0, ...readers.map((p) => manifests.get(p)?.[device] ?? 0));
      for (const file of files) {
        const seq = parseJournalFileName(file.name)?.seq ?? null;
        if (parseCursorsFileName(file.name) === null && (seq === null || seq > floor)) continue;
        try {
          await this.config.cloud.deleteFile(file.id);
        } catch (error) {
          console.warn(`[sync-engine] clearing the former device id's file failed: ${file.name}`, error);
        }
      }
    }
    if (left.length !== retired.length) await writeRetiredDevices(left);
  }

  async pruneStaleCursors(listing: CloudFile[]): Promise<number> {
    const names = new Set(listing.map((f) => f.name));
    const stale = (await listJournalCursors())
      .map((c) => c.deviceUuid)
      .filter((key) => parseJournalFileName(key)?.seq != null && !names.has(key));
    return deleteJournalCursors(stale);
  }
}
