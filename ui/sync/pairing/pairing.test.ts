// Pairing codes as the companion application reads them, against the real host for the audit row.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDb, getDb } from '../../db';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { loadCompanionOrigin } from './companionOrigin';
import { base64ToBytes } from '../journal/journalCipher';
import {
  PIN_LENGTH,
  buildPairingPayload,
  createPairingChallenge,
  derivePinKey,
  generatePairingPin,
  getDesktopPairingId,
  pairingLink,
  type PairingPayload,
} from './pairing';

const ID = '0f8fad5b-d9cb-469f-a165-70867728950e';
const KEY = 'AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=';

/** What the companion does with the link's value and the PIN it asks for. */
async function openAsCompanion(qrData: string, pin: string): Promise<PairingPayload> {
  const bytes = base64ToBytes(qrData.replace(/-/g, '+').replace(/_/g, '/'));
  const key = await derivePinKey(pin, bytes.slice(0, 16));
  const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: bytes.slice(16, 28) }, key, bytes.slice(28));
  return JSON.parse(new TextDecoder().decode(plain)) as PairingPayload;
}

const scripted = (bytes: number[]) => () => {
  const next = bytes.shift();
  if (next === undefined) throw new Error('script exhausted');
  return next;
};

let host: TestHost;
beforeAll(async () => {
  // The build's companion origin, as a build setting may give it: with a final slash.
  host = await startTestHost({ MIRABOU_TEST_CLOUD: JSON.stringify({ companionOrigin: 'https://compagnon.example/' }) });
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});
beforeEach(async () => {
  await (await getDb()).execute('DELETE FROM pairing_tokens');
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('generatePairingPin', () => {
  it.each([
    ['keeps leading zeros', [0, 10, 200, 3, 44, 99], '000349'],
    ['drops bytes from 250 up', [250, 255, 249, 251, 1, 2, 3, 4, 252, 5], '912345'],
    ['takes 240..249 as digits', [240, 241, 242, 243, 244, 249], '012349'],
  ])('%s', (_label, bytes, pin) => {
    expect(generatePairingPin(scripted([...bytes]))).toBe(pin);
  });

  it('gives six digits from the platform source', () => {
    for (let i = 0; i < 20; i++) expect(generatePairingPin()).toMatch(new RegExp(`^[0-9]{${PIN_LENGTH}}$`));
  });
});

describe('createPairingChallenge', () => {
  it('hands the payload to a companion that knows the PIN, in the fixed sizes', async () => {
    const payload = buildPairingPayload(ID, { journalKey: KEY });
    const json = JSON.stringify(payload);
    expect(Object.keys(payload)).toEqual(['desktopDeviceUuid', 'issuedAt', 'expiresAt', 'journalKey']);
    expect(new TextEncoder().encode(json).length).toBe(197);
    expect(Date.parse(payload.expiresAt) - Date.parse(payload.issuedAt)).toBe(600_000);

    const challenge = await createPairingChallenge(payload, { nextByte: scripted([0, 0, 7, 1, 2, 3]) });
    expect(challenge.pin).toBe('007123');
    expect(challenge.expiresAt).toBe(payload.expiresAt);
    expect(challenge.qrData).toHaveLength(322);
    expect(challenge.qrData).toMatch(/^[A-Za-z0-9_-]+$/);
    expect(base64ToBytes(challenge.qrData.replace(/-/g, '+').replace(/_/g, '/'))).toHaveLength(241);
    // The link points at the companion the build names.
    expect(pairingLink(challenge, await loadCompanionOrigin())).toBe(`https://compagnon.example/pair?t=${challenge.qrData}`);

    expect(JSON.stringify(await openAsCompanion(challenge.qrData, '007123'))).toBe(json);
    for (const wrong of ['007124', '7123', '000000']) {
      await expect(openAsCompanion(challenge.qrData, wrong)).rejects.toThrow();
    }
  });

  it('leaves out a missing journal key rather than writing null', async () => {
    const payload = buildPairingPayload(ID);
    expect(JSON.stringify(payload)).not.toContain('journalKey');
    const challenge = await createPairingChallenge(payload);
    expect(await openAsCompanion(challenge.qrData, challenge.pin)).toEqual(payload);
  });

  it('records one audit row per code, keyed by the digest of the code, with nothing of the PIN', async () => {
    const payload = buildPairingPayload(ID, { journalKey: KEY });
    const challenge = await createPairingChallenge(payload);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(challenge.qrData)));
    const hex = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
    const rows = await (await getDb()).select<Record<string, unknown>>('SELECT * FROM pairing_tokens');
    expect(rows).toEqual([
      { token: hex, pin_hash: 'audit-only', created_at: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/), expires_at: payload.expiresAt, used_at: null },
    ]);
  });

  it('still gives the code when the audit row cannot be written', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await (await getDb()).execute('ALTER TABLE pairing_tokens RENAME TO pairing_tokens_away');
    try {
      const challenge = await createPairingChallenge(buildPairingPayload(ID, { journalKey: KEY }));
      expect(challenge.qrData).toHaveLength(322);
      expect(warn.mock.calls[0][0]).toBe('[pairing] audit log failed (not blocking):');
    } finally {
      await (await getDb()).execute('ALTER TABLE pairing_tokens_away RENAME TO pairing_tokens');
    }
  });

  it('gives two codes in a row the same identity and key, each its own PIN, salt and vector', async () => {
    const storage = new Map<string, string>();
    vi.stubGlobal('localStorage', { getItem: (k: string) => storage.get(k) ?? null, setItem: (k: string, v: string) => void storage.set(k, v) });
    const make = async () => createPairingChallenge(buildPairingPayload(getDesktopPairingId(), { journalKey: KEY }));
    const [a, b] = [await make(), await make()];
    const [pa, pb] = [await openAsCompanion(a.qrData, a.pin), await openAsCompanion(b.qrData, b.pin)];
    expect(pa.desktopDeviceUuid).toBe(pb.desktopDeviceUuid);
    expect(pa.desktopDeviceUuid).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(storage.get('mrbu.desktop_device_uuid')).toBe(pa.desktopDeviceUuid);
    expect([pa.journalKey, pb.journalKey]).toEqual([KEY, KEY]);
    expect(a.qrData.slice(0, 37)).not.toBe(b.qrData.slice(0, 37)); // salt and vector
    expect((await (await getDb()).select('SELECT token FROM pairing_tokens')).length).toBe(2);
  });
});
