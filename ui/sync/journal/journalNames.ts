// Names of the files in the shared cloud folder. Whole names are matched so that a stray file
// ("journal-x.1.json", a copy made by the user) is never taken for a journal.

export interface JournalFileName {
  deviceUuid: string;
  /** The segment's sequence number; null for a legacy single-file journal. */
  seq: number | null;
}

const SEGMENT = /^journal-([a-zA-Z0-9_-]+)\.([0-9]{1,15})\.ndjson$/;
const LEGACY = /^journal-([a-zA-Z0-9_-]+)\.ndjson$/;
const CURSORS = /^cursors-([a-zA-Z0-9_-]+)\.json$/;

/** One "_" per UTF-16 code unit outside the name's alphabet. */
export function sanitizeDeviceId(deviceUuid: string): string {
  return deviceUuid.replace(/[^A-Za-z0-9_-]/gu, (c) => '_'.repeat(c.length));
}

export function segmentFileName(deviceUuid: string, seq: number): string {
  return `journal-${sanitizeDeviceId(deviceUuid)}.${String(seq).padStart(12, '0')}.ndjson`;
}

export function parseJournalFileName(name: string): JournalFileName | null {
  const segment = SEGMENT.exec(name);
  if (segment) return { deviceUuid: segment[1], seq: Number(segment[2]) };
  const legacy = LEGACY.exec(name);
  return legacy ? { deviceUuid: legacy[1], seq: null } : null;
}

export function cursorsFileName(deviceUuid: string): string {
  return `cursors-${sanitizeDeviceId(deviceUuid)}.json`;
}

export function parseCursorsFileName(name: string): string | null {
  return CURSORS.exec(name)?.[1] ?? null;
}
