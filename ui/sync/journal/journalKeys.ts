// The journal keys in the settings: the current key and up to 8 retired ones, newest first, so
// that segments written before a rotation (or by a device that has not heard of it yet) can
// still be read.
import { deleteSettings, getSettings, setSettings } from '../../db';
import { importJournalKey, newJournalKeyBase64 } from './journalCipher';
import { parseTextList } from './jsonText';

export const JOURNAL_KEY_SETTINGS_KEY = 'sync.journal_key';
export const RETIRED_JOURNAL_KEYS_SETTINGS_KEY = 'sync.journal_keys_retired';
const MAX_RETIRED = 8;
/** "1" once the journal key has reached another device: from then on every peer enciphers. */
export const JOURNAL_KEY_SHARED_SETTINGS_KEY = 'sync.journal_key_shared';

export interface JournalKeyring {
  current: CryptoKey;
  /** The current key first, then the retired keys that could be imported, newest first. */
  all: CryptoKey[];
  /** The key has reached another device (pairing, or a peer's segment enciphered with it). */
  shared?: boolean;
}

/** Notes that the journal key has reached another device. */
export async function markJournalKeyShared(): Promise<void> {
  await setSettings(JOURNAL_KEY_SHARED_SETTINGS_KEY, '1');
}

async function readCurrentJournalKey(): Promise<string | null> {
  const value = await getSettings(JOURNAL_KEY_SETTINGS_KEY);
  return value ? value : null;
}

async function readRetiredJournalKeys(): Promise<string[]> {
  return parseTextList(await getSettings(RETIRED_JOURNAL_KEYS_SETTINGS_KEY));
}

async function retireJournalKey(retired: string, keepOut: string): Promise<void> {
  const list = [retired, ...(await readRetiredJournalKeys()).filter((k) => k !== retired)].filter((k) => k !== keepOut);
  await setSettings(RETIRED_JOURNAL_KEYS_SETTINGS_KEY, JSON.stringify(list.slice(0, MAX_RETIRED)));
}

export async function getOrCreateJournalKeyBase64(): Promise<string> {
  const current = await readCurrentJournalKey();
  if (current) return current;
  const key = newJournalKeyBase64();
  await setSettings(JOURNAL_KEY_SETTINGS_KEY, key);
  return key;
}

export async function hasJournalKey(): Promise<boolean> {
  return (await readCurrentJournalKey()) !== null;
}

/** Makes `base64` the current key, retiring the previous one. Checked only when keys are loaded. */
export async function storeJournalKeyBase64(base64: string): Promise<void> {
  const current = await readCurrentJournalKey();
  if (current && current !== base64) await retireJournalKey(current, base64);
  await setSettings(JOURNAL_KEY_SETTINGS_KEY, base64);
  await markJournalKeyShared();
}

export async function rotateJournalKey(): Promise<string> {
  const key = newJournalKeyBase64();
  const current = await readCurrentJournalKey();
  if (current) await retireJournalKey(current, key);
  await setSettings(JOURNAL_KEY_SETTINGS_KEY, key);
  return key;
}

/** The keys for one cycle, or null when there is no usable current key. */
export async function loadJournalKeyring(): Promise<JournalKeyring | null> {
  const currentText = await readCurrentJournalKey();
  if (!currentText) return null;
  let current: CryptoKey;
  try {
    current = await importJournalKey(currentText);
  } catch (error) {
    console.warn('[journal-key] current key unreadable, enciphering off:', error);
    return null;
  }
  const all = [current];
  for (const text of await readRetiredJournalKeys()) {
    if (text === currentText) continue;
    try {
      all.push(await importJournalKey(text));
    } catch (error) {
      console.warn('[journal-key] retired key unreadable, ignored:', error);
    }
  }
  return { current, all, shared: (await getSettings(JOURNAL_KEY_SHARED_SETTINGS_KEY)) === '1' };
}

export async function clearJournalKey(): Promise<void> {
  await deleteSettings(JOURNAL_KEY_SETTINGS_KEY);
  await deleteSettings(RETIRED_JOURNAL_KEYS_SETTINGS_KEY);
  await deleteSettings(JOURNAL_KEY_SHARED_SETTINGS_KEY);
}
