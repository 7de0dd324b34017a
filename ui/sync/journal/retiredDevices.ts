// Device ids this computer wrote its journal under before a restore gave it a new one. No device
// writes under them again; this computer clears what they left in the cloud folder: their
// manifest at once, their segments once every device present has read them. An id leaves the
// list when the folder holds nothing of it any more.
import { getSettings, setSettings, type Transaction } from '../../db';
import { parseTextList } from './jsonText';

export const RETIRED_DEVICES_SETTINGS_KEY = 'sync.retired_device_ids';

export async function readRetiredDevices(tx?: Transaction): Promise<string[]> {
  return parseTextList(await getSettings(RETIRED_DEVICES_SETTINGS_KEY, tx));
}

export async function writeRetiredDevices(ids: readonly string[], tx?: Transaction): Promise<void> {
  await setSettings(RETIRED_DEVICES_SETTINGS_KEY, JSON.stringify([...new Set(ids)].sort()), tx);
}
