// Last writer wins, on instants; at the same instant the device with the larger id wins, so that
// every device keeps the same version without talking to the others.
import { parseSyncTime } from './syncTime';

export interface ConflictInput {
  remoteUpdatedAt: string;
  localUpdatedAt: string | null;
  remoteDeviceUuid?: string;
  localDeviceUuid?: string;
}

export type ConflictKind = 'apply_remote' | 'keep_local_and_record' | 'noop';

export interface ConflictDecision {
  kind: ConflictKind;
}

export function decideConflict(input: ConflictInput): ConflictDecision {
  if (input.localUpdatedAt === null) return { kind: 'apply_remote' };
  const remote = parseSyncTime(input.remoteUpdatedAt);
  const local = parseSyncTime(input.localUpdatedAt);
  if (remote === null) return { kind: 'keep_local_and_record' };
  if (local === null) return { kind: 'apply_remote' };
  if (remote > local) return { kind: 'apply_remote' };
  if (remote < local) return { kind: 'keep_local_and_record' };
  const { remoteDeviceUuid: r, localDeviceUuid: l } = input;
  if (!r || !l || r === l) return { kind: 'noop' };
  return { kind: r > l ? 'apply_remote' : 'keep_local_and_record' };
}
