// This device's key and the envelopes it puts around the cloud tokens stored in the database.
// The key itself lives in the system's credential store, made there by the host on first use:
// never in the settings, the database, a backup or a log, so a copied database file holds only
// tokens nobody can read.
import { invoke } from '../../host';
import { base64ToBytes, bytesToBase64 } from '../journal/journalCipher';

const IV_BYTES = 12;
const TAG_BYTES = 16;
/** An envelope is at least the vector and the tag: an empty text gives exactly this many bytes. */
export const ENVELOPE_MIN_BYTES = IV_BYTES + TAG_BYTES;
const TOO_SHORT = '[device-key] payload chiffré trop court (IV + tag = 28 bytes mini)';

export async function importDeviceKey(base64: string): Promise<CryptoKey> {
  const raw = base64ToBytes(base64);
  if (raw.length !== 32) throw new Error(`[device-key] clé d'appareil de ${raw.length} octets (32 attendus)`);
  return crypto.subtle.importKey('raw', raw, { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}

/**
 * The device key, made and stored first when missing. Nothing is cached: every call asks the
 * store again. A store that refuses fails the call with its own message.
 */
export async function loadDeviceCryptoKey(): Promise<CryptoKey> {
  return importDeviceKey(await invoke('keyring_sync_device_key'));
}

export async function encryptWithDeviceKey(key: CryptoKey, text: string): Promise<string> {
  const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(text)));
  const out = new Uint8Array(IV_BYTES + sealed.length);
  out.set(iv, 0);
  out.set(sealed, IV_BYTES);
  return bytesToBase64(out);
}

/** Fails on a short envelope, a wrong key or altered bytes (the tag), and on text that is not UTF-8. */
export async function decryptWithDeviceKey(key: CryptoKey, envelope: string): Promise<string> {
  const bytes = base64ToBytes(envelope);
  if (bytes.length < ENVELOPE_MIN_BYTES) throw new Error(TOO_SHORT);
  const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: bytes.subarray(0, IV_BYTES) }, key, bytes.subarray(IV_BYTES));
  return new TextDecoder('utf-8', { fatal: true }).decode(plain);
}
