// Sync ids of the rows keyed by a child: a rating is the child's sync id, the planning date and
// the slot; a daily report the child's sync id and the date. Child sync ids may themselves hold
// the separator, so the parsers take the date and the slot from the right.
import type { Transaction } from '../../db';
import { getDeviceUuid } from './deviceIdentity';
import { toLocalId, toSyncId } from './rowState';

/** Where a sync id is read inside a journaled transaction: its executor and this device's id. */
export interface SyncIdScope {
  tx: Transaction;
  deviceUuid: string;
}

export const SYNC_ID_SEPARATOR = '#';

const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

export async function syncIdDeLEnfant(enfantId: number, scope?: SyncIdScope): Promise<string> {
  return toSyncId('enfants', String(enfantId), scope?.deviceUuid ?? (await getDeviceUuid()), scope?.tx);
}

/** The local id of a child sync id, or null when the child is unknown here. */
export async function enfantLocalIdDepuisSyncId(enfantSyncId: string): Promise<number | null> {
  const localId = await toLocalId('enfants', enfantSyncId, await getDeviceUuid());
  if (localId === null || localId === '') return null;
  const id = Number(localId);
  return Number.isFinite(id) ? id : null;
}

export async function syncIdDeLaNotation(
  enfantId: number,
  planningDate: string,
  plageId: number,
  scope?: SyncIdScope,
): Promise<string> {
  return [await syncIdDeLEnfant(enfantId, scope), planningDate, String(plageId)].join(SYNC_ID_SEPARATOR);
}

export async function syncIdDuCarnet(enfantId: number, date: string, scope?: SyncIdScope): Promise<string> {
  return [await syncIdDeLEnfant(enfantId, scope), date].join(SYNC_ID_SEPARATOR);
}

export function decomposerSyncIdNotation(
  syncId: string,
): { enfantSyncId: string; planningDate: string; plageId: number } | null {
  const parts = syncId.split(SYNC_ID_SEPARATOR);
  if (parts.length < 3) return null;
  const plageText = parts[parts.length - 1];
  const planningDate = parts[parts.length - 2];
  const enfantSyncId = parts.slice(0, -2).join(SYNC_ID_SEPARATOR);
  // Number('') is 0: an empty slot part is no slot id.
  const plageId = plageText.trim() === '' ? NaN : Number(plageText);
  if (enfantSyncId === '' || !ISO_DATE.test(planningDate) || !Number.isInteger(plageId)) return null;
  return { enfantSyncId, planningDate, plageId };
}

export function decomposerSyncIdCarnet(syncId: string): { enfantSyncId: string; date: string } | null {
  const parts = syncId.split(SYNC_ID_SEPARATOR);
  if (parts.length < 2) return null;
  const date = parts[parts.length - 1];
  const enfantSyncId = parts.slice(0, -1).join(SYNC_ID_SEPARATOR);
  if (enfantSyncId === '' || !ISO_DATE.test(date)) return null;
  return { enfantSyncId, date };
}
