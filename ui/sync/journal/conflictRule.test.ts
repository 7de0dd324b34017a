import { describe, expect, it } from 'vitest';
import { decideConflict } from './conflictRule';
import { localWriteStamp, parseSyncTime, remoteComparisonTime } from './syncTime';

const A = 'aaaaaaaa-0000-4000-8000-000000000000';
const B = 'bbbbbbbb-0000-4000-8000-000000000000';
const T = '2025-03-01T10:00:00.000Z';

describe('decideConflict', () => {
  it.each([
    ['no local time', '2001-01-01T00:00:00Z', null, B, A, 'apply_remote'],
    ['remote later', '2025-03-01T10:00:00.001Z', T, A, B, 'apply_remote'],
    ['local later', '2025-03-01T09:59:59.999Z', T, B, A, 'keep_local_and_record'],
    ['tie, remote id larger', T, T, B, A, 'apply_remote'],
    ['tie, remote id smaller', T, T, A, B, 'keep_local_and_record'],
    ['tie, local writer missing', T, T, B, undefined, 'noop'],
    ['tie, remote id missing', T, T, undefined, A, 'noop'],
    // The same device wrote both: its second write of the millisecond, not a conflict.
    ['tie, remote is the local writer', T, T, A, A, 'apply_remote'],
    ['same instant, other zone', '2025-03-01T11:00:00+01:00', T, B, A, 'apply_remote'],
    ['same instant, other zone, smaller id', '2025-03-01T11:00:00+0100', T, A, B, 'keep_local_and_record'],
    ['same instant, no milliseconds', '2025-03-01T10:00:00Z', T, A, undefined, 'noop'],
    ['zone-less remote is UTC', '2025-03-01T10:00:00', T, A, undefined, 'noop'],
    ['remote unreadable', 'hier', T, B, A, 'keep_local_and_record'],
    ['local unreadable', T, 'hier', A, B, 'apply_remote'],
  ] as const)('%s', (_, remote, local, remoteId, localId, kind) => {
    expect(
      decideConflict({ remoteUpdatedAt: remote, localUpdatedAt: local, remoteDeviceUuid: remoteId, localDeviceUuid: localId }),
    ).toEqual({ kind });
  });
});

describe('parseSyncTime', () => {
  it.each([
    ['2025-03-01', Date.UTC(2025, 2, 1)],
    ['2025-03-01T10:00', Date.UTC(2025, 2, 1, 10)],
    ['2025-03-01T10:00:00.5Z', Date.UTC(2025, 2, 1, 10, 0, 0, 500)],
    ['2025-03-01T10:00:00.123456Z', Date.UTC(2025, 2, 1, 10, 0, 0, 123)],
    ['2025-03-01T10:00:00-02:30', Date.UTC(2025, 2, 1, 12, 30)],
    ['2024-02-29T00:00:00Z', Date.UTC(2024, 1, 29)],
    ['2025-02-29T00:00:00Z', null],
    ['2025-03-01T24:00:00Z', null],
    ['2025-03-01 10:00:00', null],
    [42, null],
  ])('%j → %j', (text, expected) => {
    expect(parseSyncTime(text)).toBe(expected);
  });

  it('reads a zone-less time as UTC whatever the local zone', () => {
    // The suite runs under TZ=Europe/Paris, where the built-in parser would say 09:00Z.
    expect(parseSyncTime('2025-03-01T10:00:00')).toBe(Date.UTC(2025, 2, 1, 10));
  });
});

describe('hybrid clock', () => {
  it.each([
    ['nothing held: the wall clock', null, T, T],
    ['held earlier: the wall clock', '2025-03-01T09:00:00.000Z', T, T],
    ['held later (a clock ahead): just after it', '2025-03-01T11:00:00.000Z', T, '2025-03-01T11:00:00.001Z'],
    ['held at the same instant: just after it', T, T, '2025-03-01T10:00:00.001Z'],
  ])('a local write, %s', (_case, held, wanted, stamp) => {
    expect(localWriteStamp(held, wanted)).toBe(stamp);
  });

  const now = Date.parse(T);
  it.each([
    ['within five minutes: as it is', '2025-03-01T10:05:00.000Z', null, '2025-03-01T10:05:00.000Z', null],
    ['an hour ahead: this clock + 1 ms', '2025-03-01T11:00:00.000Z', null, '2025-03-01T10:00:00.001Z', 3_600_000],
    ['ahead of the wall clock, not of the version held', '2025-03-01T11:00:00.000Z', '2025-03-01T10:58:00.000Z', '2025-03-01T11:00:00.000Z', null],
    ['an hour ahead of the version held: just after it', '2025-03-01T13:00:00.000Z', '2025-03-01T11:00:00.000Z', '2025-03-01T11:00:00.001Z', 7_200_000],
  ])('a remote time %s', (_case, remote, held, compared, ahead) => {
    expect(remoteComparisonTime(remote, held, now)).toEqual({ time: compared, aheadMs: ahead });
    // Taken as the latest this device knows of, it still wins over the version held.
    if (held) expect(decideConflict({ remoteUpdatedAt: compared, localUpdatedAt: held }).kind).toBe('apply_remote');
  });
});
