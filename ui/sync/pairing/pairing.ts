// Pairing the companion application: the desktop hands over its journal key once, inside a link
// shown as a QR code. The key is enciphered under a key derived from a 6-digit PIN shown beside
// the code and never put in the link, so a photograph of the link alone does not open it. The
// companion reads this exact layout: salt (16) | vector (12) | AES-256-GCM ciphertext and tag.
import { getDb } from '../../db';
import { newUuidV4 } from '../journal/deviceIdentity';
import { bytesToBase64 } from '../journal/journalCipher';

export const PAIRING_VALIDITY_MINUTES = 10;
export const PAIRING_VALIDITY_SECONDS = PAIRING_VALIDITY_MINUTES * 60;
export const PIN_LENGTH = 6;
/** Bytes from here up are dropped, so that every digit is equally likely (250 = 25 × 10). */
export const PIN_BYTE_LIMIT = 250;
export const PBKDF2_ITERATIONS = 600_000;
export const PAIRING_SALT_BYTES = 16;
export const PAIRING_IV_BYTES = 12;

export const DESKTOP_PAIRING_ID_LS_KEY = 'mrbu.desktop_device_uuid';
const AUDIT_ONLY = 'audit-only';
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

export interface PairingPayload {
  desktopDeviceUuid: string;
  issuedAt: string;
  expiresAt: string;
  journalKey?: string;
}

export interface PairingChallenge {
  qrData: string;
  pin: string;
  expiresAt: string;
}

/** One random byte at a time; tests script it. */
export type ByteSource = () => number;

const cryptoByte: ByteSource = () => crypto.getRandomValues(new Uint8Array(1))[0];

export function generatePairingPin(nextByte: ByteSource = cryptoByte): string {
  let pin = '';
  while (pin.length < PIN_LENGTH) {
    const byte = nextByte();
    if (byte < PIN_BYTE_LIMIT) pin += String(byte % 10);
  }
  return pin;
}

export async function derivePinKey(pin: string, salt: Uint8Array<ArrayBuffer>): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey('raw', new TextEncoder().encode(pin), 'PBKDF2', false, ['deriveKey']);
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', salt, iterations: PBKDF2_ITERATIONS, hash: 'SHA-256' },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

export function buildPairingPayload(desktopDeviceUuid: string, options: { journalKey?: string } = {}): PairingPayload {
  const now = Date.now();
  const payload: PairingPayload = {
    desktopDeviceUuid,
    issuedAt: new Date(now).toISOString(),
    expiresAt: new Date(now + PAIRING_VALIDITY_SECONDS * 1000).toISOString(),
  };
  if (options.journalKey !== undefined) payload.journalKey = options.journalKey;
  return payload;
}

export function toBase64Url(bytes: Uint8Array): string {
  return bytesToBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

async function sha256Hex(text: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** One audit row per code made; nothing derived from the PIN is kept. Never fails the code. */
async function recordPairingAudit(qrData: string, expiresAt: string): Promise<void> {
  try {
    await (await getDb()).execute(
      'INSERT INTO pairing_tokens (token, pin_hash, created_at, expires_at) VALUES ($1, $2, $3, $4)',
      [await sha256Hex(qrData), AUDIT_ONLY, new Date().toISOString(), expiresAt],
    );
  } catch (error) {
    console.warn('[pairing] audit log failed (not blocking):', error);
  }
}

export async function createPairingChallenge(
  payload: PairingPayload,
  options: { nextByte?: ByteSource } = {},
): Promise<PairingChallenge> {
  const pin = generatePairingPin(options.nextByte);
  const salt = crypto.getRandomValues(new Uint8Array(PAIRING_SALT_BYTES));
  const iv = crypto.getRandomValues(new Uint8Array(PAIRING_IV_BYTES));
  const key = await derivePinKey(pin, salt);
  // Keys in the record's order: the companion and the fixed length rely on it.
  const plain = new TextEncoder().encode(JSON.stringify(payload));
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, plain));
  const bytes = new Uint8Array(salt.length + iv.length + sealed.length);
  bytes.set(salt, 0);
  bytes.set(iv, salt.length);
  bytes.set(sealed, salt.length + iv.length);
  const qrData = toBase64Url(bytes);
  await recordPairingAudit(qrData, payload.expiresAt);
  return { qrData, pin, expiresAt: payload.expiresAt };
}

/** The link to the companion at `companionOrigin`; base64url needs no escaping in a query. */
export function pairingLink(challenge: PairingChallenge, companionOrigin: string): string {
  return `${companionOrigin}/pair?t=${challenge.qrData}`;
}

/**
 * The desktop's identity towards the companion, kept in the page's storage only (never in the
 * database, so backups, restores and disconnections leave it alone). Made on first use, and
 * made again if what is stored is not one.
 */
export function getDesktopPairingId(): string {
  const stored = localStorage.getItem(DESKTOP_PAIRING_ID_LS_KEY);
  if (stored !== null && UUID.test(stored)) return stored;
  const id = newUuidV4();
  localStorage.setItem(DESKTOP_PAIRING_ID_LS_KEY, id);
  return id;
}
