// The update check against the local stand-in of the maker's site (HTTPS with a certificate of its
// own, which this process is told to accept) and the real host's settings store.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { setSettings } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { startFakeUpdateServer, type FakeUpdateServer, type UpdateAnswer } from '../test/fakeUpdateServer';
import {
  UPDATE_SKIPPED_KEY,
  checkForUpdate,
  checkForUpdateAtStartup,
  isNewerVersion,
  skipUpdateVersion,
  type UpdateInfo,
} from './updateCheck';

describe('isNewerVersion against 2.0.1', () => {
  it.each([
    ['2.0.10', true], // parts are numbers, not text
    ['2.1', true],
    ['2.0', false], // the missing third part counts 0
    ['2.0.1', false],
    ['2.0.1.1', true],
    ['2.0.1.0', false],
    ['3.0.0-beta', true], // "0-beta" reads 0
    ['2.0.1-rc1', false], // "1-rc1" reads 1
    ['2.0.0', false],
    ['v3.0.0', false], // a letter first: that part counts 0
    [' 2.0.2 ', true],
    ['10', true],
    ['', false],
  ])('%j is newer: %s', (candidate, newer) => {
    expect(isNewerVersion(candidate, '2.0.1')).toBe(newer);
  });
});

describe('the manifest on the maker’s site', () => {
  let host: TestHost;
  let site: FakeUpdateServer;
  let defaultPage: string;
  const tlsSetting = process.env.NODE_TLS_REJECT_UNAUTHORIZED;

  beforeAll(async () => {
    [host, site] = await Promise.all([startTestHost(), startFakeUpdateServer()]);
    // The stand-in's certificate is made at each run; only this test process accepts it.
    process.env.NODE_TLS_REJECT_UNAUTHORIZED = '0';
    (globalThis as unknown as { window: Window }).window.__MIRABOU_MAKER_ORIGIN__ = site.origin;
    defaultPage = `${site.origin}/telecharger`;
  });

  afterAll(async () => {
    if (tlsSetting === undefined) delete process.env.NODE_TLS_REJECT_UNAUTHORIZED;
    else process.env.NODE_TLS_REJECT_UNAUTHORIZED = tlsSetting;
    await Promise.all([site?.stop(), host?.stop()]);
  });

  beforeEach(async () => {
    await site.reset();
  });

  const ok = (body: unknown): UpdateAnswer => ({ status: 200, body });
  const newer = (extra: Record<string, unknown>) => ok({ version: '2.1.0', ...extra });
  // "failure" when the check must fail; null when the manifest names nothing newer.
  const cases: [string, () => UpdateAnswer, () => UpdateInfo | null | 'failure'][] = [
    ['version missing', () => ok({ url: `${site.origin}/x` }), () => null],
    ['version blank', () => ok({ version: '   ' }), () => null],
    ['version null', () => ok({ version: null }), () => null],
    ['version a number', () => ok({ version: 3 }), () => 'failure'],
    ['version the current one', () => ok({ version: '2.0.1' }), () => null],
    ['a JSON text instead of an object', () => ok('"9.0.0"'), () => null],
    ['version with spaces, trimmed', () => ok({ version: ' 2.0.2 ' }), () => ({ version: '2.0.2', downloadUrl: defaultPage })],
    ['status 404', () => ({ status: 404, body: 'not found' }), () => 'failure'],
    ['status 500 with a manifest', () => ({ status: 500, body: { version: '9.0.0' } }), () => 'failure'],
    ['malformed JSON', () => ok('{"version": "2.1.0"'), () => 'failure'],
    ['JSON null', () => ok('null'), () => 'failure'],
    ['a body over 64 KiB', () => ({ mode: 'oversize' }), () => 'failure'],
    ['url on the maker’s site', () => newer({ url: `${site.origin}/v/2.1.0?lang=fr` }), () => ({ version: '2.1.0', downloadUrl: `${site.origin}/v/2.1.0?lang=fr` })],
    ['url absent', () => newer({}), () => ({ version: '2.1.0', downloadUrl: defaultPage })],
    ['url blank', () => newer({ url: '  ' }), () => ({ version: '2.1.0', downloadUrl: defaultPage })],
    ['url not a text', () => newer({ url: 42 }), () => ({ version: '2.1.0', downloadUrl: defaultPage })],
    ['url over http', () => newer({ url: site.origin.replace('https:', 'http:') + '/x' }), () => ({ version: '2.1.0', downloadUrl: defaultPage })],
    ['url on another site', () => newer({ url: 'https://downloads.example.net/mirabou' }), () => ({ version: '2.1.0', downloadUrl: defaultPage })],
    ['url borrowing the site as a user name', () => newer({ url: `https://${new URL(site.origin).host}@evil.example/` }), () => ({ version: '2.1.0', downloadUrl: defaultPage })],
    ['url javascript:', () => newer({ url: 'javascript:alert(1)' }), () => ({ version: '2.1.0', downloadUrl: defaultPage })],
    ['url mailto:', () => newer({ url: 'mailto:someone@example.net' }), () => ({ version: '2.1.0', downloadUrl: defaultPage })],
    ['notes blank', () => newer({ notes: ' \n ' }), () => ({ version: '2.1.0', downloadUrl: defaultPage })],
    ['notes null', () => newer({ notes: null }), () => ({ version: '2.1.0', downloadUrl: defaultPage })],
    ['notes not a text', () => newer({ notes: ['a'] }), () => 'failure'],
    ['notes trimmed, line breaks kept', () => newer({ notes: '\n- faster\n- calmer \n' }), () => ({ version: '2.1.0', downloadUrl: defaultPage, notes: '- faster\n- calmer' })],
  ];

  it.each(cases)('%s', async (_name, answer, expected) => {
    await site.answer(answer());
    const want = expected();
    if (want === 'failure') await expect(checkForUpdate()).rejects.toThrow();
    else expect(await checkForUpdate()).toEqual(want);
  });

  it('asks past every cache, once per check', async () => {
    await site.answer(newer({}));
    await checkForUpdate();
    await checkForUpdate();
    const requests = await site.requests();
    expect(requests.map((r) => [r.method, r.path])).toEqual([
      ['GET', '/version.json'],
      ['GET', '/version.json'],
    ]);
    for (const r of requests) expect(r.headers['cache-control']).toBe('no-cache');
  });

  it('gives up on a silent site after 12 s', async () => {
    await site.answer({ mode: 'hang' });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const check = checkForUpdate();
      const settled = expect(check).rejects.toThrow('12 s');
      await vi.waitFor(async () => expect(await site.requests()).toHaveLength(1), { timeout: 10_000 });
      await vi.advanceTimersByTimeAsync(12_000);
      await settled;
    } finally {
      vi.useRealTimers();
    }
  });

  it('at start-up, is silent on failure and leaves out only the version set aside', async () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    try {
      await site.answer({ status: 404, body: '' });
      expect(await checkForUpdateAtStartup()).toBeNull();
      expect(info).toHaveBeenCalledWith('[update-check] skipped:', expect.anything());

      await site.answer(newer({ notes: 'n' }));
      await skipUpdateVersion('2.1.0');
      expect(await checkForUpdateAtStartup()).toBeNull();
      // The manual check still offers it.
      expect(await checkForUpdate()).toEqual({ version: '2.1.0', downloadUrl: defaultPage, notes: 'n' });

      // Another version, or a skip written with spaces, is not the one set aside.
      await setSettings(UPDATE_SKIPPED_KEY, ' 2.1.0');
      expect(await checkForUpdateAtStartup()).toEqual({ version: '2.1.0', downloadUrl: defaultPage, notes: 'n' });
      await site.answer(ok({ version: '2.2.0' }));
      await skipUpdateVersion('2.1.0');
      expect((await checkForUpdateAtStartup())?.version).toBe('2.2.0');
    } finally {
      info.mockRestore();
    }
  });
});
