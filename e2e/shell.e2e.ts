import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, freshHome, openApp, sql, startBridge, test } from './bridge';

const sidebar = (page: import('@playwright/test').Page) => page.getByRole('complementary', { name: 'menu principal' });
const notFound = (page: import('@playwright/test').Page) =>
  page.getByRole('heading', { level: 1, name: "hum, cette page n'existe pas" });

test.describe('boot', () => {
  test('the boot records the self-test and, with the wizard done, shows the application', async ({ page, bridge }) => {
    await openApp(page, bridge);
    await expect(sidebar(page)).toBeVisible();
    await expect(page.getByRole('navigation', { name: 'navigation principale' })).toBeVisible();
    const row = await bridge.invoke('plugin:sql|select', {
      db: 'sqlite:mirabou.db',
      query: 'SELECT value FROM settings WHERE key = $1',
      values: ['app_initialized_at'],
    });
    expect(row.err).toBeUndefined();
    const [{ value }] = row.ok as Array<{ value: string }>;
    expect(value).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  test('a database that cannot be opened shows the boot error screen with the technical line', async ({ page }) => {
    const home = freshHome();
    const roaming = join(home, 'config', 'fr.mirabou.desktop');
    mkdirSync(roaming, { recursive: true });
    writeFileSync(join(roaming, 'mirabou.db'), 'this is not a database file, only some text. '.repeat(200));
    const bridge = await startBridge(home);
    try {
      await openApp(page, bridge, '/', { asIs: true });
      await expect(page.getByRole('heading', { level: 1, name: "le programme n'a pas pu démarrer" })).toBeVisible();
      await expect(page.locator('pre')).not.toBeEmpty();
      // The screen names this system's own data folders, as the host resolves them.
      await expect(page.getByText(roaming, { exact: true })).toBeVisible();
      await expect(page.getByText(join(home, 'data', 'fr.mirabou.desktop'), { exact: true })).toBeVisible();
      await expect(page.getByText('Library/Application Support')).toHaveCount(0);
      await expect(sidebar(page)).toHaveCount(0);

      // The retry button reloads the page, which boots again (and fails again).
      const reloaded = page.waitForEvent('load');
      await page.getByRole('button', { name: 'réessayer' }).click();
      await reloaded;
      await expect(page.getByRole('heading', { name: "le programme n'a pas pu démarrer" })).toBeVisible();
    } finally {
      await bridge.stop();
    }
  });

  test('outside the desktop host the runtime error shows', async ({ page, bridge }) => {
    // Without the host's page script the bridge object never appears.
    await page.route('**/__bridge/page-scripts.js', (r) => r.fulfill({ contentType: 'text/javascript', body: '' }));
    await openApp(page, bridge);
    await expect(page.getByRole('heading', { name: "le programme n'a pas pu démarrer" })).toBeVisible();
    await expect(page.locator('pre')).toHaveText(
      /^Error: Runtime \S+ absent — cette page \(index\.html\) est l'entrée de l'application desktop .*`[^`]+`\.$/,
    );
  });
});

test.describe('first screen', () => {
  const main = (page: import('@playwright/test').Page) => page.locator('[data-app-main]');

  test('once she has used the application, its frame shows before the boot\'s database calls answer', async ({ page, bridge }) => {
    await openApp(page, bridge);
    await expect(page.getByRole('heading', { level: 1, name: /^bonjour/ })).toBeVisible();

    // The next start: every host call is held until the frame has been seen (a call of the page
    // that the reload ends is over by then: nothing to let through).
    const held: Array<() => Promise<void>> = [];
    await page.route('**/__bridge/invoke', (route) => void held.push(() => route.continue().catch(() => undefined)));
    await page.reload();
    await expect(sidebar(page)).toBeVisible();
    await expect(main(page).locator('[data-page-loading]')).toBeVisible();
    await expect.poll(() => held.length).toBeGreaterThan(0);
    await expect(page.getByRole('heading', { level: 1, name: /^bonjour/ })).toHaveCount(0);

    await page.unroute('**/__bridge/invoke');
    await Promise.all(held.splice(0).map((release) => release()));
    await expect(page.getByRole('heading', { level: 1, name: /^bonjour/ })).toBeVisible();
  });

  test('when the wizard is due again, the frame of the last start gives way to it', async ({ page, bridge }) => {
    await openApp(page, bridge);
    await expect(sidebar(page)).toBeVisible();
    await sql(bridge, 'DELETE FROM settings WHERE key = $1', ['wizard_completed']);
    await page.reload();
    await expect(page.getByRole('progressbar')).toBeVisible();
    await expect(sidebar(page)).toHaveCount(0);
  });

  test('a first start on a fresh folder shows the loading line, then the wizard, never the frame', async ({ page, bridge }) => {
    let frameSeen = false;
    await page.exposeFunction('frameSeen', () => void (frameSeen = true));
    await page.addInitScript(() => {
      new MutationObserver(() => {
        if (document.querySelector('[data-app-sidebar]')) (window as unknown as { frameSeen: () => void }).frameSeen();
      }).observe(document, { childList: true, subtree: true });
    });
    await openApp(page, bridge, '/', { asIs: true });
    await expect(page.getByRole('progressbar')).toBeVisible();
    expect(frameSeen).toBe(false);
  });
});

test.describe('in English', () => {
  test.use({ locale: 'en-GB' });

  test('the boot error screen speaks the interface language, the runtime line stays French', async ({ page, bridge }) => {
    await page.route('**/__bridge/page-scripts.js', (r) => r.fulfill({ contentType: 'text/javascript', body: '' }));
    await openApp(page, bridge);
    await expect(page.getByRole('heading', { name: "the program couldn't start" })).toBeVisible();
    await expect(page.getByRole('button', { name: 'try again' })).toBeVisible();
    await expect(page.getByText("open the program's data folders:")).toBeVisible();
    await expect(page.locator('pre')).toContainText("cette page (index.html) est l'entrée");
    expect(await page.evaluate(() => localStorage.getItem('mrbu-language'))).toBe('en-GB');
  });
});

test.describe('layout and routes', () => {
  test('the frame switches between sidebar and slide-in menu at 768 pixels', async ({ page, bridge }) => {
    await page.setViewportSize({ width: 768, height: 800 });
    await openApp(page, bridge);
    await expect(sidebar(page)).toBeVisible();
    await expect(page.getByRole('button', { name: 'ouvrir le menu' })).toBeHidden();
    await expect(page.locator('main')).toHaveCSS('margin-left', '240px');

    await page.setViewportSize({ width: 767, height: 800 });
    await expect(sidebar(page)).toBeHidden();
    await expect(page.locator('main')).toHaveCSS('margin-left', '0px');
    await page.getByRole('button', { name: 'ouvrir le menu' }).click();
    const menu = page.getByRole('dialog', { name: 'mirabou' });
    await expect(menu).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(menu).toBeHidden();

    // Choosing an entry navigates and closes the menu in one step.
    await page.getByRole('button', { name: 'ouvrir le menu' }).click();
    await menu.getByRole('link', { name: 'réglages' }).click();
    await expect(page).toHaveURL(/\/reglages\/profil$/);
    await expect(menu).toBeHidden();
  });

  test('printing drops the sidebar and the margin and padding of the main area', async ({ page, bridge }) => {
    await openApp(page, bridge);
    await expect(sidebar(page)).toBeVisible();
    await page.emulateMedia({ media: 'print' });
    await expect(sidebar(page)).toBeHidden();
    await expect(page.locator('main')).toHaveCSS('margin-left', '0px');
    await expect(page.locator('main')).toHaveCSS('padding-top', '0px');
    await expect(page.locator('body')).toHaveCSS('background-color', 'rgb(255, 255, 255)');
  });

  test('"/reglages" is replaced by "/reglages/profil"', async ({ page, bridge }) => {
    await openApp(page, bridge);
    await page.goto(`${bridge.url}/aide`);
    await page.goto(`${bridge.url}/reglages`);
    await expect(page).toHaveURL(/\/reglages\/profil$/);
    const settingsNav = page.getByRole('navigation', { name: 'sections des réglages' });
    await expect(settingsNav.getByRole('link')).toHaveCount(14);
    await expect(settingsNav.getByRole('link', { name: 'mon profil' })).toHaveAttribute('aria-current', 'page');
    await page.goBack();
    await expect(page).toHaveURL(/\/aide$/);
  });

  test('unknown paths show the not-found page inside the frame', async ({ page, bridge }) => {
    await openApp(page, bridge, '/xyz');
    await expect(notFound(page)).toBeVisible();
    await expect(sidebar(page)).toBeVisible();

    await page.goto(`${bridge.url}/reglages/inconnu`);
    await expect(notFound(page)).toBeVisible();
    await expect(page.getByRole('heading', { name: 'réglages' })).toHaveCount(0);

    await page.getByRole('button', { name: "retour à l'accueil" }).click();
    await expect(page).toHaveURL(`${bridge.url}/`);
  });

  test('a navigation entry is active on its path and below it, "/" only on itself', async ({ page, bridge }) => {
    await openApp(page, bridge);
    const nav = page.getByRole('navigation', { name: 'navigation principale' });
    const active = nav.locator('[aria-current="page"]');
    const cases: Array<[string, string]> = [
      ['/', "aujourd'hui"],
      ['/planning', 'mon planning'],
      ['/enfants/12', "mes p'tits loups"],
      ['/aide/premiers-pas', 'aide'],
      ['/reglages/cle-api', 'réglages'],
    ];
    for (const [path, label] of cases) {
      await page.goto(`${bridge.url}${path}`);
      await expect(active).toHaveCount(1);
      await expect(active).toHaveText(label);
    }
    // The AI key section is an entry of the settings list, active on its page.
    const settingsNav = page.getByRole('navigation', { name: 'sections des réglages' });
    await expect(settingsNav.locator('[aria-current="page"]')).toHaveText('clé ia');
  });
});
