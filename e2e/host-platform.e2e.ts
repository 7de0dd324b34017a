import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { test, expect, openApp, startBridge, freshHome } from './bridge';

test('the page boots through the bridge and a deep link serves the entry page', async ({ page, bridge }) => {
  await openApp(page, bridge);
  await expect(page).toHaveTitle('Mirabou');
  await expect(page.getByRole('complementary', { name: 'menu principal' })).toBeVisible();

  await page.goto(`${bridge.url}/reglages/profil`);
  await expect(page).toHaveTitle('Mirabou');
  await expect(page.getByRole('navigation', { name: 'sections des réglages' })).toBeVisible();
  const lang = await page.evaluate(() => document.documentElement.lang);
  expect(lang).toBe('fr');
});

test('an unknown command rejects with its name', async ({ page, bridge }) => {
  await openApp(page, bridge);
  const error = await page.evaluate(() =>
    window.__MIRABOU_IPC__!.invoke('nope', {}).then(
      () => 'resolved',
      (e: unknown) => e,
    ),
  );
  expect(error).toEqual({ kind: 'not_found', detail: 'Command nope not found' });
});

test('plugin commands without a grant are refused before any plugin runs', async ({ bridge }) => {
  for (const cmd of ['plugin:fs|rename', 'plugin:fs|stat', 'plugin:shell|execute']) {
    expect(await bridge.invoke(cmd, { path: '/etc/passwd' })).toEqual({ err: { kind: 'denied', detail: `Command ${cmd} not allowed by ACL` } });
  }
});

test('the policy lets a fetch reach only the origins connect-src names', async ({ page, bridge }) => {
  const servers = [createServer(), createServer()].map((server) =>
    server.on('request', (_, res) => {
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.end('reached');
    }),
  );
  await Promise.all(servers.map((s) => new Promise<void>((r) => s.listen(0, '127.0.0.1', r))));
  const [named, other] = servers.map((s) => `http://127.0.0.1:${(s.address() as AddressInfo).port}`);
  // The same bridge build, told by its environment to add one origin to connect-src.
  const widened = await startBridge(freshHome(), { MIRABOU_TEST_CONNECT_SRC: named });
  const fetchAll = (targets: string[]) =>
    page.evaluate((urls) => Promise.all(urls.map((u) => fetch(u).then(() => 'reached', () => 'blocked'))), targets);
  try {
    await openApp(page, bridge);
    expect(await fetchAll([`${named}/`, `${other}/`])).toEqual(['blocked', 'blocked']);
    await openApp(page, widened);
    expect(await fetchAll([`${named}/`, `${other}/`])).toEqual(['reached', 'blocked']);
  } finally {
    await widened.stop();
    servers.forEach((s) => s.close());
  }
});

test('requests without the token are refused', async ({ bridge }) => {
  const plain = await fetch(`${bridge.url}/`);
  expect(plain.status).toBe(403);
  const wrong = await fetch(`${bridge.url}/__bridge/invoke`, {
    method: 'POST',
    headers: { 'X-Bridge-Token': 'x'.repeat(bridge.token.length) },
    body: JSON.stringify({ cmd: 'nope', args: {} }),
  });
  expect(wrong.status).toBe(403);
  const login = await fetch(`${bridge.url}/__bridge/login?token=wrong`, { redirect: 'manual' });
  expect(login.status).toBe(403);
});

test('a call needs JSON and the bridge page\'s own origin, not only the cookie', async ({ bridge }) => {
  const login = await fetch(`${bridge.url}/__bridge/login?token=${bridge.token}`, { redirect: 'manual' });
  const cookie = (login.headers.get('set-cookie') ?? '').split(';')[0];
  const json = 'application/json';
  const cases: Array<[string, Record<string, string>, number]> = [
    ['the page itself', { Cookie: cookie, 'Content-Type': json, Origin: bridge.url }, 200],
    ['the page, by fetch metadata', { Cookie: cookie, 'Content-Type': json, 'Sec-Fetch-Site': 'same-origin' }, 200],
    ['a test holding the token', { 'X-Bridge-Token': bridge.token, 'Content-Type': 'application/json; charset=utf-8' }, 200],
    ['another loopback port', { Cookie: cookie, 'Content-Type': json, Origin: 'http://127.0.0.1:1' }, 403],
    ['a sandboxed page', { Cookie: cookie, 'Content-Type': json, Origin: 'null' }, 403],
    ['a same-site page', { Cookie: cookie, 'Content-Type': json, 'Sec-Fetch-Site': 'same-site' }, 403],
    ['a cookie and nothing else', { Cookie: cookie, 'Content-Type': json }, 403],
    ['a form-like body', { Cookie: cookie, 'Content-Type': 'text/plain', Origin: bridge.url }, 403],
    ['no type', { 'X-Bridge-Token': bridge.token }, 403],
  ];
  for (const [what, headers, status] of cases) {
    const r = await fetch(`${bridge.url}/__bridge/invoke`, {
      method: 'POST',
      headers,
      body: JSON.stringify({ cmd: 'nope', args: {} }),
    });
    expect(r.status, what).toBe(status);
  }
});

test('a page on another loopback port cannot write a file through the bridge', async ({ page, bridge }) => {
  await openApp(page, bridge);
  const target = `${bridge.home}/data/fr.mirabou.desktop/pwned.txt`;
  const server = createServer((_, res) => {
    res.setHeader('Content-Type', 'text/html');
    res.end('<!doctype html><title>other</title>');
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  try {
    const port = (server.address() as AddressInfo).port;
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.evaluate(
      ([url, path]) =>
        fetch(`${url}/__bridge/invoke`, {
          method: 'POST',
          mode: 'no-cors',
          credentials: 'include',
          body: JSON.stringify({ cmd: 'plugin:fs|write_file', args: { path, data: 'cHduZWQ=' } }),
        }).catch(() => undefined),
      [bridge.url, target] as const,
    );
    await page.waitForTimeout(300);
    expect(await bridge.invoke('plugin:fs|exists', { path: target })).toEqual({ ok: false });
  } finally {
    server.close();
  }
});

test('a deeply nested call is answered with an error and the host goes on', async ({ bridge }) => {
  const nested = (levels: number) =>
    `{"cmd":"plugin:sql|select","args":{"values":${'['.repeat(levels - 2)}${']'.repeat(levels - 2)}}}`;
  for (const [levels, answer] of [
    [65, { err: { kind: 'invalid', detail: 'malformed call: nested deeper than 64 levels' } }],
    [100_000, { err: { kind: 'invalid', detail: 'malformed call: nested deeper than 64 levels' } }],
    [64, { err: { kind: 'invalid', detail: 'invalid args `db` for command `select`: command select missing required key db' } }],
  ] as const) {
    const r = await fetch(`${bridge.url}/__bridge/invoke`, {
      method: 'POST',
      headers: { 'X-Bridge-Token': bridge.token, 'Content-Type': 'application/json' },
      body: nested(levels),
    });
    expect(await r.json(), `${levels} levels`).toEqual(answer);
  }
  expect(await bridge.invoke('plugin:path|join', { paths: ['/a', 'b'] })).toEqual({ ok: '/a/b' });
});

test('the login cookie is HttpOnly and SameSite=Strict', async ({ bridge }) => {
  const r = await fetch(`${bridge.url}/__bridge/login?token=${bridge.token}`, { redirect: 'manual' });
  expect(r.status).toBe(302);
  const cookie = r.headers.get('set-cookie') ?? '';
  expect(cookie).toContain('HttpOnly');
  expect(cookie).toContain('SameSite=Strict');
});
