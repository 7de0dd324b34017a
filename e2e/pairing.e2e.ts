// The mobile-app section as a user meets it: a pairing code whose QR code a phone can read, its
// PIN, and the ten-minute countdown run on Playwright's clock.
import jsQR from 'jsqr';
import type { Page } from '@playwright/test';
import { test as base, expect, freshHome, openApp, sql, startBridge, type Bridge } from './bridge';

// A build registered with a cloud: the phone has a way to sync, so codes are made.
const test = base.extend<{ bridge: Bridge }>({
  bridge: async ({}, use) => {
    const bridge = await startBridge(freshHome(), { MIRABOU_TEST_CLOUD: JSON.stringify({ googleClientIdDesktop: 'test-google-client' }) });
    await use(bridge);
    await bridge.stop();
  },
});

/** Draws the section's QR code on a canvas in the page and reads it back, as a phone camera would. */
async function readQrCode(page: Page): Promise<string | null> {
  const image = await page.getByRole('img', { name: 'QR code de connexion mobile' }).evaluate(async (box) => {
    const svg = box.querySelector('svg')!.outerHTML;
    const picture = new Image();
    picture.src = `data:image/svg+xml;base64,${btoa(svg)}`;
    await picture.decode();
    const margin = 32;
    const canvas = document.createElement('canvas');
    canvas.width = picture.width + 2 * margin;
    canvas.height = picture.height + 2 * margin;
    const g = canvas.getContext('2d')!;
    g.fillStyle = '#f5e6d3';
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.drawImage(picture, margin, margin);
    const data = g.getImageData(0, 0, canvas.width, canvas.height);
    return { width: data.width, height: data.height, pixels: Array.from(data.data) };
  });
  return jsQR(Uint8ClampedArray.from(image.pixels), image.width, image.height)?.data ?? null;
}

test('a pairing code: QR code of the link, PIN, countdown to expiry, then a new code', async ({ page, bridge }) => {
  // The page's clock stands still: only the test moves it.
  await page.clock.install({ time: new Date('2026-03-02T08:00:00') });
  await page.clock.pauseAt(new Date('2026-03-02T08:00:01'));
  await openApp(page, bridge, '/reglages/pwa-mobile');
  await expect(page.getByRole('heading', { level: 2, name: 'Mirabou mobile' })).toBeVisible();
  await expect(page.getByRole('heading', { level: 3, name: 'connecter un appareil' })).toBeVisible();

  await page.getByRole('button', { name: 'générer un qr code de connexion' }).click();
  const link = page.getByTestId('pairing-link');
  await expect(link).toHaveText(/^https:\/\/app\.mirabou\.app\/pair\?t=[A-Za-z0-9_-]{322}$/);
  const first = (await link.textContent())!;
  expect(await readQrCode(page)).toBe(first);

  const pin = page.getByLabel(/^code de connexion : \d \d \d \d \d \d$/);
  const firstPin = (await pin.textContent())!;
  expect(firstPin).toMatch(/^\d{6}$/);
  expect(await pin.getAttribute('aria-label')).toBe(`code de connexion : ${firstPin.split('').join(' ')}`);
  await expect(page.getByText('ne partagez ni ce qr code ni le code à 6 chiffres', { exact: false })).toBeVisible();

  const remaining = page.getByTestId('pairing-remaining');
  await expect(remaining).toHaveText('10:00');
  await page.clock.runFor(1_000);
  await expect(remaining).toHaveText('9:59');
  await page.clock.runFor(54_000);
  await expect(remaining).toHaveText('9:05');
  await page.clock.runFor(544_000);
  await expect(remaining).toHaveText('0:01');
  await page.clock.runFor(1_000);
  await expect(page.getByText('le qr code a expiré')).toBeVisible();
  await expect(page.getByText("pour des raisons de sécurité, le code n'est valable que 10 minutes.", { exact: false })).toBeVisible();
  await expect(link).toHaveCount(0);

  await page.getByRole('button', { name: 'générer un nouveau code' }).click();
  await expect(link).toHaveText(/pair\?t=/);
  expect(await link.textContent()).not.toBe(first);
  await expect(remaining).toHaveText('10:00');

  // Each code leaves one audit row; the identity and the journal key are the same in both.
  const rows = await sql<{ token: string; pin_hash: string }>(bridge, 'SELECT token, pin_hash FROM pairing_tokens');
  expect(rows.map((r) => r.pin_hash)).toEqual(['audit-only', 'audit-only']);
  expect(await sql(bridge, "SELECT key FROM settings WHERE key = 'sync.journal_key'")).toHaveLength(1);
  expect(await page.evaluate(() => localStorage.getItem('mrbu.desktop_device_uuid'))).toMatch(/^[0-9a-f-]{36}$/);

  // Leaving the section forgets the code on screen. Left once the profile has taken its place: a
  // page still on its way (a busy machine is slow to bring it) leaves the section on screen.
  await page.getByRole('navigation').locator('a[href="/reglages/profil"]').click();
  await expect(page.getByRole('heading', { level: 2, name: 'Mirabou mobile' })).toHaveCount(0);
  await page.getByRole('navigation').locator('a[href="/reglages/pwa-mobile"]').click();
  await expect(page.getByRole('button', { name: 'générer un qr code de connexion' })).toBeVisible();
  await expect(link).toHaveCount(0);
});

test("the help article on connecting a phone leads to the section and tells what it shows", async ({ page, bridge }) => {
  await openApp(page, bridge, '/aide/sync-telephone');
  await expect(page.getByText('ne partagez ni l\'un ni l\'autre', { exact: false })).toBeVisible();
  await page.getByRole('region', { name: 'aller directement à' }).getByRole('link', { name: 'appli mobile' }).click();
  await expect(page).toHaveURL(/\/reglages\/pwa-mobile$/);
  await expect(page.getByRole('button', { name: 'générer un qr code de connexion' })).toBeVisible();
});

base('a build registered with no cloud makes no code and says why, in each language', async ({ browser, bridge }) => {
  for (const [locale, title, words] of [
    ['fr-FR', 'synchronisation non disponible dans cette version', "aucun code de connexion n'est créé"],
    ['en-GB', 'sync is not available in this version', 'no pairing code is made'],
  ] as const) {
    const page = await browser.newPage({ locale });
    await openApp(page, bridge, '/reglages/pwa-mobile');
    await expect(page.getByText(title)).toBeVisible();
    await expect(page.getByText(words, { exact: false })).toBeVisible();
    await expect(page.getByRole('main').getByRole('button')).toHaveCount(0);
    await page.close();
  }
  expect(await sql(bridge, 'SELECT token FROM pairing_tokens')).toEqual([]);
  expect(await sql(bridge, "SELECT key FROM settings WHERE key = 'sync.journal_key'")).toEqual([]);
});
