// This device's id: a random version 4 UUID, created on first request and kept in the settings.
// It names this device's journal files and prefixes the sync ids of the rows created here, so a
// database must only ever get one: overlapping first requests share a single pending promise.
import { getSettings, setSettings } from '../../db';

export const DEVICE_UUID_SETTINGS_KEY = 'sync.device_uuid';

let cached: Promise<string> | null = null;

/** A lower-case version 4 UUID, from the platform's generator or its random source. */
export function newUuidV4(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return [hex.slice(0, 8), hex.slice(8, 12), hex.slice(12, 16), hex.slice(16, 20), hex.slice(20)].join('-');
}

async function loadOrCreate(): Promise<string> {
  const stored = await getSettings(DEVICE_UUID_SETTINGS_KEY);
  if (stored) return stored;
  const id = newUuidV4();
  await setSettings(DEVICE_UUID_SETTINGS_KEY, id);
  return id;
}

/** This device's id; a database failure reaches the caller and the next call asks again. */
export function getDeviceUuid(): Promise<string> {
  if (!cached) {
    const pending = loadOrCreate();
    cached = pending;
    pending.catch(() => {
      if (cached === pending) cached = null;
    });
  }
  return cached;
}

/** Forgets the cached id: the next `getDeviceUuid` reads the setting again. */
export function _resetDeviceUuidCache(): void {
  cached = null;
}
