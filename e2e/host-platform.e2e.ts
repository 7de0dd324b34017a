import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { test, expect, openApp } from './bridge';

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
  expect(error).toBe('Command nope not found');
});

test('plugin commands without a grant are refused before any plugin runs', async ({ bridge }) => {
  for (const cmd of ['plugin:fs|rename', 'plugin:fs|stat', 'plugin:shell|execute']) {
    expect(await bridge.invoke(cmd, { path: '/etc/passwd' })).toEqual({ err: `Command ${cmd} not allowed by ACL` });
  }
});

test('a fetch to an origin outside connect-src is blocked by the policy', async ({ page, bridge }) => {
  const server = createServer((_, res) => {
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.end('reached');
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  const port = (server.address() as AddressInfo).port;
  try {
    await openApp(page, bridge);
    const result = await page.evaluate(
      (u) => fetch(u).then(() => 'reached', () => 'blocked'),
      `http://127.0.0.1:${port}/`,
    );
    expect(result).toBe('blocked');
  } finally {
    server.close();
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

test('the login cookie is HttpOnly and SameSite=Strict', async ({ bridge }) => {
  const r = await fetch(`${bridge.url}/__bridge/login?token=${bridge.token}`, { redirect: 'manual' });
  expect(r.status).toBe(302);
  const cookie = r.headers.get('set-cookie') ?? '';
  expect(cookie).toContain('HttpOnly');
  expect(cookie).toContain('SameSite=Strict');
});
