// The one reader of sync times. The journal decoder and the conflict rule must agree on which
// texts are times and what instant each names, or a line accepted by one would be judged
// "unreadable" by the other. A time without a zone is UTC: the built-in parser would read it in
// the local zone, which differs from one device to the next.

const ISO_TIME =
  /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:?\d{2})?)?$/;

/** Milliseconds since the epoch of an ISO 8601 extended date or date-time, or null. */
export function parseSyncTime(text: unknown): number | null {
  if (typeof text !== 'string') return null;
  const m = ISO_TIME.exec(text);
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const hour = m[4] === undefined ? 0 : Number(m[4]);
  const minute = m[5] === undefined ? 0 : Number(m[5]);
  const second = m[6] === undefined ? 0 : Number(m[6]);
  const millis = m[7] === undefined ? 0 : Number(m[7].padEnd(3, '0').slice(0, 3));
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return null;
  const local = Date.UTC(year, month - 1, day, hour, minute, second, millis);
  // Date.UTC rolls 31 February over into March: refuse what does not come back unchanged.
  if (new Date(local).getUTCDate() !== day) return null;
  return local - zoneOffsetMs(m[8]);
}

function zoneOffsetMs(zone: string | undefined): number {
  if (zone === undefined || zone === 'Z') return 0;
  const digits = zone.slice(1).replace(':', '');
  const minutes = Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2));
  return (zone[0] === '-' ? -1 : 1) * minutes * 60_000;
}

/** How far ahead of this device a peer's time may run before it is compared as this device's own. */
export const CLOCK_AHEAD_TOLERANCE_MS = 5 * 60_000;

const isoOf = (ms: number) => new Date(ms).toISOString();

/**
 * The time of a local write: the wall clock, or just after the version held here when that one
 * is later (written by a device whose clock runs ahead). A write made after seeing a version
 * then wins over it on every device, whatever the clocks say.
 */
export function localWriteStamp(held: string | null, wanted: string): string {
  const heldMs = parseSyncTime(held);
  const wantedMs = parseSyncTime(wanted);
  if (heldMs === null || (wantedMs !== null && wantedMs > heldMs)) return wanted;
  return isoOf(heldMs + 1);
}

/**
 * The time a remote change is compared with. This device's clock is its hybrid clock for the row:
 * the wall clock, or the held version's time when that is later. A peer's time more than the
 * tolerance ahead of it is taken as that clock + 1 ms, so that a peer whose clock runs ahead is
 * not believed beyond what this device has seen; `aheadMs` tells by how much it ran ahead.
 */
export function remoteComparisonTime(
  remote: string,
  held: string | null,
  nowMs: number,
): { time: string; aheadMs: number | null } {
  const remoteMs = parseSyncTime(remote);
  const clock = Math.max(nowMs, parseSyncTime(held) ?? nowMs);
  if (remoteMs === null || remoteMs - clock <= CLOCK_AHEAD_TOLERANCE_MS) return { time: remote, aheadMs: null };
  return { time: isoOf(clock + 1), aheadMs: remoteMs - clock };
}
