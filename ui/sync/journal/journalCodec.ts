// Journal text: one changed row per line of compact JSON. The companion writes and reads the
// same bytes, so key order and line endings are part of the format.
import { parseSyncTime } from './syncTime';
import type { SyncOp } from './trackWrite';

export interface JournalEntry {
  sourceId: number;
  tableName: string;
  rowId: string;
  op: SyncOp;
  rowUpdatedAt: string;
  payload: unknown;
}

export interface DecodedJournal {
  entries: JournalEntry[];
  consumedBytes: number;
}

const OPS: ReadonlySet<string> = new Set(['insert', 'update', 'delete']);
/**
 * The longest line read: a change carries at most one picture of about two million characters.
 * A longer line is skipped unread, so that one huge value cannot reach the tables.
 */
export const JOURNAL_LINE_MAX_CHARS = 4 * 1024 * 1024;
const LINE_FEED = 0x0a;

export function concatBytes(parts: readonly Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

export function encodeJournalEntries(entries: readonly JournalEntry[]): Uint8Array {
  const lines = entries.map((e) =>
    JSON.stringify({
      id: e.sourceId,
      table: e.tableName,
      row_id: e.rowId,
      op: e.op,
      row_updated_at: e.rowUpdatedAt,
      payload: e.payload,
    }),
  );
  return new TextEncoder().encode(lines.length === 0 ? '' : lines.join('\n') + '\n');
}

/**
 * The complete lines of `bytes`. A last line without its line feed may still be being written:
 * it is left for a later read, and `consumedBytes` stops just after the last line feed.
 */
export function decodeJournalEntries(bytes: Uint8Array): DecodedJournal {
  const end = bytes.lastIndexOf(LINE_FEED);
  if (end < 0) return { entries: [], consumedBytes: 0 };
  // The decoder drops a leading byte-order mark and turns malformed sequences into U+FFFD.
  const text = new TextDecoder('utf-8').decode(bytes.subarray(0, end));
  const entries: JournalEntry[] = [];
  for (const line of text.split('\n')) {
    if (line.trim() === '') continue;
    if (line.length > JOURNAL_LINE_MAX_CHARS) {
      console.warn(`[sync-engine] journal line too long (${line.length} chars > ${JOURNAL_LINE_MAX_CHARS}), skipped`);
      continue;
    }
    const entry = readLine(line);
    if (entry) entries.push(entry);
  }
  return { entries, consumedBytes: end + 1 };
}

function readLine(line: string): JournalEntry | null {
  let value: unknown;
  try {
    value = JSON.parse(line);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const o = value as Record<string, unknown>;
  if (typeof o.table !== 'string' || typeof o.row_id !== 'string') return null;
  if (typeof o.op !== 'string' || !OPS.has(o.op)) return null;
  if (parseSyncTime(o.row_updated_at) === null) return null;
  return {
    sourceId: (o.id ?? 0) as number,
    tableName: o.table,
    rowId: o.row_id,
    op: o.op as SyncOp,
    rowUpdatedAt: o.row_updated_at as string,
    payload: o.payload ?? {},
  };
}
