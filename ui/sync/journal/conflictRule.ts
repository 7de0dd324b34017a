// Last writer wins, on instants; at the same instant the device with the larger id wins, so that
// every device keeps the same version without talking to the others. The local side is the
// device that wrote the version held here: weighing this device instead would let a device that
// holds a third device's version decide otherwise than the rest, and would set one device's two
// writes of the same millisecond against each other.
import { parseSyncTime } from './syncTime';

export interface ConflictInput {
  remoteUpdatedAt: string;
  localUpdatedAt: string | null;
  /** The device whose journal the remote change comes from. */
  remoteDeviceUuid?: string;
  /** The device that wrote the version held here. */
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
  if (!r || !l) return { kind: 'noop' };
  // One device's journal is read in the order it was written: its entry is the later write.
  if (r === l) return { kind: 'apply_remote' };
  return { kind: r > l ? 'apply_remote' : 'keep_local_and_record' };
}
