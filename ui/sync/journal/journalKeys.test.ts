// The journal keys in the settings, against the real host.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDb, deleteSettings, getSettings, setSettings } from '../../db';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { bytesToBase64, encryptSegment, importJournalKey, journalKeyId, selectSegmentKey } from './journalCipher';
import {
  clearJournalKey,
  getOrCreateJournalKeyBase64,
  hasJournalKey,
  loadJournalKeyring,
  rotateJournalKey,
  storeJournalKeyBase64,
} from './journalKeys';

let host: TestHost;
let warn: ReturnType<typeof vi.spyOn>;
const retired = async () => JSON.parse((await getSettings('sync.journal_keys_retired')) ?? '[]') as string[];

beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});
beforeEach(async () => {
  await clearJournalKey();
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('journal keys', () => {
  it('creates one key on demand, keeps it, and makes a different one after clearing', async () => {
    expect(await hasJournalKey()).toBe(false);
    expect(await loadJournalKeyring()).toBeNull();
    const first = await getOrCreateJournalKeyBase64();
    expect(first).toMatch(/^[A-Za-z0-9+/]{43}=$/);
    expect(await getOrCreateJournalKeyBase64()).toBe(first);
    expect(await hasJournalKey()).toBe(true);
    await clearJournalKey();
    expect(await hasJournalKey()).toBe(false);
    expect(await getSettings('sync.journal_keys_retired')).toBeNull();
    expect(await getOrCreateJournalKeyBase64()).not.toBe(first);
  });

  it('keeps the eight most recent former keys, newest first, and reads segments of a retired key', async () => {
    const formers: string[] = [await getOrCreateJournalKeyBase64()];
    for (let i = 0; i < 10; i++) formers.unshift(await rotateJournalKey());
    const current = formers.shift()!;
    expect(await getSettings('sync.journal_key')).toBe(current);
    expect(await retired()).toEqual(formers.slice(0, 8));
    await storeJournalKeyBase64(current);
    expect(await retired()).toEqual(formers.slice(0, 8));

    const ring = (await loadJournalKeyring())!;
    expect(ring.all.length).toBe(9);
    expect(await journalKeyId(ring.current)).toBe(await journalKeyId(await importJournalKey(current)));
    const old = await encryptSegment(await importJournalKey(formers[3]), new TextEncoder().encode('x\n'));
    expect(await journalKeyId((await selectSegmentKey(ring.all, old))!)).toBe(await journalKeyId(await importJournalKey(formers[3])));
  });

  it('storing a received key retires the current one without listing the new one', async () => {
    const a = await getOrCreateJournalKeyBase64();
    const b = bytesToBase64(new Uint8Array(32).fill(3));
    await setSettings('sync.journal_keys_retired', JSON.stringify([b, 42, 'x']));
    await storeJournalKeyBase64(b);
    expect(await getSettings('sync.journal_key')).toBe(b);
    expect(await retired()).toEqual([a, 'x']);
  });

  it('gives no keyring for an unusable current key and leaves out unusable retired ones', async () => {
    await setSettings('sync.journal_key', bytesToBase64(new Uint8Array(16)));
    expect(await loadJournalKeyring()).toBeNull();
    expect(String(warn.mock.calls[0][0])).toBe('[journal-key] current key unreadable, enciphering off:');
    await setSettings('sync.journal_key', bytesToBase64(new Uint8Array(32)));
    await setSettings('sync.journal_keys_retired', JSON.stringify(['pas de la base64 !', bytesToBase64(new Uint8Array(32)), bytesToBase64(new Uint8Array(32).fill(1))]));
    expect((await loadJournalKeyring())!.all.length).toBe(2);
    expect(warn.mock.calls.some((c: unknown[]) => c[0] === '[journal-key] retired key unreadable, ignored:')).toBe(true);
    await deleteSettings('sync.journal_keys_retired');
  });
});
