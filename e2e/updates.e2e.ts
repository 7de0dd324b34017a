// The update dialog and the about page, with the local stand-in of the maker's site in its place
// (HTTPS with a certificate made at each run, which this browser context accepts).
import { test as base, type Page } from '@playwright/test';
import { startFakeUpdateServer, type FakeUpdateServer } from '../ui/test/fakeUpdateServer';
import { expect, openApp, startBridge, type Bridge } from './bridge';

const test = base.extend<{ site: FakeUpdateServer; bridge: Bridge }>({
  site: async ({}, use) => {
    const site = await startFakeUpdateServer();
    await use(site);
    await site.stop();
  },
  bridge: async ({ site }, use) => {
    const bridge = await startBridge(undefined, site.hostEnv);
    await use(bridge);
    await bridge.stop();
  },
});
test.use({ ignoreHTTPSErrors: true });

const DB = 'sqlite:mirabou.db';

async function skippedVersion(bridge: Bridge): Promise<unknown> {
  const answer = await bridge.invoke('plugin:sql|select', {
    db: DB,
    query: "SELECT value FROM settings WHERE key = 'update.skipped_version'",
    values: [],
  });
  expect(answer.err).toBeUndefined();
  return (answer.ok as { value: string }[])[0]?.value ?? null;
}

async function opened(bridge: Bridge): Promise<string[]> {
  const r = await fetch(`${bridge.url}/__bridge/test/opened`, { headers: { 'X-Bridge-Token': bridge.token } });
  return ((await r.json()) as { target: string }[]).map((c) => c.target);
}

const updateDialog = (page: Page) => page.getByRole('dialog');
const sidebar = (page: Page) => page.getByRole('complementary', { name: 'menu principal' });
const checkButton = (page: Page) => page.getByRole('button', { name: 'vérifier les mises à jour' });

// The start-up check has answered, and a dialog it would open has had time to show.
async function startupCheckDone(page: Page, site: FakeUpdateServer, requests: number) {
  await expect.poll(async () => (await site.requests()).length).toBe(requests);
  await page.waitForTimeout(750);
}

test('an update found during the wizard shows once the wizard ends, and once only', async ({ page, bridge, site }) => {
  await site.manifest({ version: '2.1.0', notes: 'plus rapide' });
  await openApp(page, bridge, '/', { asIs: true });
  await expect(page.getByRole('heading', { level: 1, name: 'bienvenue dans mirabou !' })).toBeVisible();
  await startupCheckDone(page, site, 1);
  await expect(updateDialog(page)).toHaveCount(0);

  await page.getByRole('button', { name: 'plus tard' }).click();
  // The application shows at once, its update dialog over it.
  const dialog = updateDialog(page);
  await expect(dialog).toHaveAccessibleName('une nouvelle version est disponible (2.1.0)');
  await expect(dialog).toContainText("vous utilisez la version 2.0.1. la mise à jour s'installe comme le premier");
  await expect(dialog.getByText('plus rapide')).toBeVisible();
  await dialog.getByRole('button', { name: 'plus tard' }).click();
  await expect(updateDialog(page)).toHaveCount(0);
  await expect(sidebar(page)).toBeVisible();

  // Closed for the rest of this page's life; no skip was asked for.
  await sidebar(page).getByRole('link', { name: 'réglages' }).click();
  await expect(page).toHaveURL(/\/reglages\/profil$/);
  await page.waitForTimeout(500);
  await expect(updateDialog(page)).toHaveCount(0);
  expect(await skippedVersion(bridge)).toBeNull();
});

test('Escape with the box ticked sets the version aside at start-up, not on the about page', async ({ page, bridge, site }) => {
  await site.manifest({ version: ' 2.0.2 ' });
  await openApp(page, bridge);
  const dialog = updateDialog(page);
  await expect(dialog).toHaveAccessibleName('une nouvelle version est disponible (2.0.2)');
  await dialog.getByLabel('ne plus me proposer la version 2.0.2').check();
  await page.keyboard.press('Escape');
  await expect(updateDialog(page)).toHaveCount(0);
  await expect.poll(() => skippedVersion(bridge)).toBe('2.0.2');

  await page.reload();
  await expect(sidebar(page)).toBeVisible();
  await startupCheckDone(page, site, 2);
  await expect(updateDialog(page)).toHaveCount(0);

  await sidebar(page).getByRole('link', { name: 'réglages' }).click();
  await page.getByRole('link', { name: 'à propos' }).click();
  await checkButton(page).click();
  await expect(page.getByText('version 2.0.2 disponible')).toBeVisible();
  await expect(updateDialog(page)).toHaveCount(0);
});

test('"télécharger" opens only the maker’s page, and a ticked box is not a skip', async ({ page, bridge, site }) => {
  await site.manifest({ version: '2.1.0', url: 'javascript:alert(1)' });
  await openApp(page, bridge);
  const dialog = updateDialog(page);
  await dialog.getByLabel('ne plus me proposer la version 2.1.0').check();
  await dialog.getByRole('button', { name: 'télécharger' }).click();
  await expect(updateDialog(page)).toHaveCount(0);
  await expect.poll(() => opened(bridge)).toEqual([`${site.origin}/telecharger`]);
  expect(await skippedVersion(bridge)).toBeNull();
});

test('release notes are shown as the text they are', async ({ page, bridge, site }) => {
  const alerts: string[] = [];
  page.on('dialog', (d) => {
    alerts.push(d.message());
    void d.dismiss();
  });
  const notes = '<img src=x onerror=alert(1)>\n**pas du markdown**';
  await site.manifest({ version: '2.1.0', notes });
  await openApp(page, bridge);
  const dialog = updateDialog(page);
  const shown = dialog.getByText('<img src=x onerror=alert(1)>');
  await expect(shown).toBeVisible();
  // One text node, its line break kept.
  expect(await shown.evaluate((el) => [el.childNodes.length, el.textContent])).toEqual([1, notes]);
  await expect(dialog.getByText('**pas du markdown**')).toBeVisible();
  await expect(dialog.locator('img, strong')).toHaveCount(0);
  expect(alerts).toEqual([]);
});

test('the about page checks by hand: up to date, unreachable, available', async ({ page, bridge, site }) => {
  await openApp(page, bridge, '/reglages/a-propos');
  await expect(page.getByRole('heading', { level: 2, name: 'mirabou' })).toBeVisible();
  await expect(page.getByRole('main').getByText('version 2.0.1', { exact: true })).toBeVisible();
  await expect(page.getByRole('listitem').filter({ hasText: 'interface :' })).toHaveText(/interface : react 19 \+ tailwind css/);
  await expect(page.getByRole('listitem').filter({ hasText: 'aucun compte à créer :' })).toContainText(
    'la présence d\'une nouvelle version.',
  );

  await site.manifest({ version: '2.0.1' });
  await checkButton(page).click();
  await expect(page.getByText('vous êtes à jour (version 2.0.1).')).toBeVisible();

  await site.answer({ status: 404, body: 'not found' });
  await checkButton(page).click();
  await expect(page.getByText('impossible de vérifier pour l\'instant — vérifiez votre connexion.')).toBeVisible();
  await expect(page.getByText('vous êtes à jour')).toHaveCount(0);

  await site.manifest({ version: '2.1.0', url: `${site.origin}/v/2.1.0`, notes: 'nouveautés :\n<b>calme</b>' });
  await checkButton(page).click();
  await expect(page.getByText('version 2.1.0 disponible')).toBeVisible();
  await expect(page.getByText('<b>calme</b>')).toBeVisible();
  await page.getByRole('button', { name: 'télécharger' }).click();
  await expect.poll(() => opened(bridge)).toEqual([`${site.origin}/v/2.1.0`]);

  // The credits open in the system's browser.
  await page.getByRole('link', { name: 'open-meteo' }).click();
  await expect.poll(() => opened(bridge)).toEqual([`${site.origin}/v/2.1.0`, 'https://open-meteo.com/']);
});

test('a silent site makes the manual check unreachable after 12 s', async ({ page, bridge, site }) => {
  await page.clock.install();
  await site.answer({ mode: 'hang' });
  await openApp(page, bridge, '/reglages/a-propos');
  await checkButton(page).click();
  await expect(checkButton(page)).toBeDisabled();
  await expect.poll(async () => (await site.requests()).length).toBe(2);
  await page.clock.fastForward(11_000);
  await expect(checkButton(page)).toBeDisabled();
  await page.clock.fastForward(1_000);
  await expect(page.getByText('impossible de vérifier pour l\'instant — vérifiez votre connexion.')).toBeVisible();
  await expect(checkButton(page)).toBeEnabled();
});

test('the privacy help article leads to the about page', async ({ page, bridge }) => {
  await openApp(page, bridge, '/aide/rgpd');
  await page.getByRole('region', { name: 'aller directement à' }).getByRole('link', { name: 'à propos' }).click();
  await expect(page).toHaveURL(/\/reglages\/a-propos$/);
  await expect(checkButton(page)).toBeVisible();
});
