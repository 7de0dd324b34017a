// The screens a new user meets, at the smallest window the program allows and in German, whose
// words are the longest: nothing spills out of its box, bars and toasts cover nothing they must
// not, and the frame holds on long pages.
import type { Locator } from '@playwright/test';
import { expect, openApp, sql, test, type Bridge } from './bridge';

const SMALLEST = { width: 1024, height: 720 };

/** Every element of `selector` whose box or text leaves its own box or its parent's. */
async function spills(scope: Locator, selector: string): Promise<string[]> {
  return scope.locator(selector).evaluateAll((elements) =>
    elements.flatMap((el) => {
      const box = el.getBoundingClientRect();
      const parent = el.parentElement!.getBoundingClientRect();
      const outside =
        box.left < parent.left - 0.5 || box.right > parent.right + 0.5 || box.top < parent.top - 0.5 || box.bottom > parent.bottom + 0.5;
      const overflowing = el.scrollWidth > el.clientWidth + 1;
      return outside || overflowing ? [`${el.textContent} (${Math.round(box.width)}px)`] : [];
    }),
  );
}

async function settleIn(bridge: Bridge): Promise<number> {
  await sql(bridge, "INSERT INTO profil_am (id, prenom) VALUES (1, 'Sophie')");
  await sql(
    bridge,
    `INSERT INTO enfants (prenom, nom, date_naissance, jours_presence_json, notes_libres, date_creation)
     VALUES ('Maximilian', 'Schönberger-Leutheusser', '2023-04-02', '["lundi","mardi","mercredi","jeudi"]', $1, '2026-01-01T08:00:00.000Z')`,
    ['Notiz'],
  );
  const [row] = await sql<{ id: number }>(bridge, 'SELECT id FROM enfants');
  return row.id;
}

const overlap = (a: { x: number; y: number; width: number; height: number }, b: typeof a) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

test.describe('in German at 1024 × 720', () => {
  test.use({ locale: 'de-DE', viewport: SMALLEST });

  test('the working-day grid fits the profile page and the wizard step', async ({ page, bridge }) => {
    await openApp(page, bridge, '/reglages/profil');
    await expect(page.getByRole('group', { name: 'Montag' })).toBeVisible();
    const grid = page.getByRole('group', { name: 'Montag' }).locator('..');
    expect(await spills(grid, '[role=group]')).toEqual([]);
    expect(await spills(grid, '[role=group] > *')).toEqual([]);
    // Each half-day label on one line, not broken inside the word.
    const heights = await grid.getByRole('button').evaluateAll((buttons) => buttons.map((b) => b.getBoundingClientRect().height));
    expect(Math.max(...heights)).toBeLessThan(44);

    // The same grid in the wizard's days step.
    await sql(bridge, "UPDATE settings SET value = 'false' WHERE key = 'wizard_completed'");
    await sql(bridge, "INSERT INTO settings (key, value) VALUES ('wizard_current_step', '4')");
    await page.goto(`${bridge.url}/`);
    await expect(page.getByRole('group', { name: 'Sonntag' })).toBeVisible();
    const wizardGrid = page.getByRole('group', { name: 'Montag' }).locator('..');
    expect(await spills(wizardGrid, '[role=group]')).toEqual([]);
    expect(await spills(wizardGrid, '[role=group] > *')).toEqual([]);
  });

  test('the child header wraps as a block, and the side navigation runs the whole height', async ({ page, bridge }) => {
    await openApp(page, bridge);
    const id = await settleIn(bridge);
    await page.goto(`${bridge.url}/enfants/${id}`);
    const heading = page.getByRole('heading', { level: 1, name: 'Maximilian Schönberger-Leutheusser' });
    await expect(heading).toBeVisible();
    // The name stays on one or two lines: its block keeps a reading width instead of a word's.
    const name = (await heading.boundingBox())!;
    expect(name.width).toBeGreaterThan(250);
    expect(name.height).toBeLessThan(100);
    const identity = page.locator('[data-detail-identite]');
    expect(await spills(identity, 'h1, p')).toEqual([]);

    await page.mouse.wheel(0, 20_000);
    await expect.poll(() => page.evaluate(() => window.scrollY)).toBeGreaterThan(0);
    const sidebar = (await page.locator('[data-app-sidebar]').boundingBox())!;
    expect(sidebar.y).toBeLessThanOrEqual(0);
    expect(sidebar.y + sidebar.height).toBeGreaterThanOrEqual(SMALLEST.height);
    const background = await page.locator('[data-app-sidebar]').evaluate((el) => getComputedStyle(el).backgroundColor);
    expect(background).not.toBe('rgba(0, 0, 0, 0)');
  });

  test('the save bar shows only with changes and covers neither the navigation nor the last entries', async ({ page, bridge }) => {
    await openApp(page, bridge, '/reglages/profil');
    await expect(page.getByRole('group', { name: 'Montag' })).toBeVisible();
    const bar = page.locator('[data-profil-save-bar]');
    await expect(bar).toHaveCount(0);

    await page.getByLabel('Vorname', { exact: true }).fill('Sophie');
    await expect(bar).toBeVisible();
    const barBox = (await bar.boundingBox())!;
    for (const link of await page.getByRole('navigation').getByRole('link').all()) {
      const box = await link.boundingBox();
      if (box) expect(overlap(box, barBox), `${await link.textContent()}`).toBe(false);
    }

    // At the end of the page the last entry can be reached with the bar shown.
    await page.mouse.wheel(0, 20_000);
    const last = page.getByRole('link', { name: 'Meine Zeiten ändern →' });
    await expect(last).toBeVisible();
    const lastBox = (await last.boundingBox())!;
    expect(overlap(lastBox, (await bar.boundingBox())!)).toBe(false);
    await last.click();
    await expect(page.getByRole('dialog')).toBeVisible();
  });
});

/** What is under the centre of `target`: true when it is the target itself or inside it. */
async function hitAtCentre(target: Locator): Promise<boolean> {
  return target.evaluate((el) => {
    const box = el.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return hit !== null && el.contains(hit);
  });
}

/** The labels of the visible buttons of `scope` that reach into the toasts' column. */
async function buttonsUnder(scope: Locator, laneRight: number): Promise<string[]> {
  return scope.getByRole('button').evaluateAll(
    (buttons, right) =>
      buttons.flatMap((b) => {
        const box = b.getBoundingClientRect();
        return box.width > 0 && box.left < right ? [b.getAttribute('aria-label') ?? b.textContent ?? ''] : [];
      }),
    laneRight,
  );
}

for (const viewport of [SMALLEST, { width: 1280, height: 800 }]) {
  test.describe(`toasts at ${viewport.width} × ${viewport.height}`, () => {
    test.use({ viewport });

    test("children can be added one after another: the toast leaves every page's actions free", async ({ page, bridge }) => {
      await openApp(page, bridge, '/enfants');
      const add = page.getByRole('button', { name: 'ajouter un enfant' });
      const dialog = page.getByRole('dialog');
      const toast = page.locator('[data-sonner-toast]').filter({ hasText: 'bienvenue à Léa !' });
      await add.click();
      await dialog.getByLabel('prénom').fill('Léa');
      await dialog.getByRole('button', { name: 'suivant →' }).click();
      await dialog.getByRole('button', { name: 'enregistrer' }).click();
      await expect(toast).toHaveAttribute('data-mounted', 'true');
      // Where the toast lies, taken now: on a loaded machine it may be gone before the next dialog settles.
      const lane = (await toast.boundingBox())!;

      // Right away, with the toast on screen: the button is what lies under the pointer.
      expect(await hitAtCentre(add)).toBe(true);
      await add.click();
      await expect(dialog).toBeVisible();
      await dialog.evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));
      // The photo's file input is a button for assistive technology only, one pixel wide.
      for (const button of await dialog.locator('button').all()) {
        const name = (await button.getAttribute('aria-label')) ?? (await button.textContent()) ?? '';
        const box = await button.boundingBox();
        const underToast =
          box !== null && box.width > 1 && box.x < lane.x + lane.width && box.y < lane.y + lane.height && box.y + box.height > lane.y;
        expect(underToast, name).toBe(false);
        expect(await hitAtCentre(button), name).toBe(true);
      }
      await page.keyboard.press('Escape');

      // The toasts keep to their column; no page puts a button in it.
      expect(lane.x + lane.width).toBeLessThan(
        await page.locator('main').evaluate((main) => main.getBoundingClientRect().left + parseFloat(getComputedStyle(main).paddingLeft)),
      );
      for (const path of ['/enfants', '/materiel', '/planning', '/reglages/profil', '/']) {
        await page.goto(`${bridge.url}${path}`);
        await expect(page.locator('main h1').first()).toBeVisible({ timeout: 30_000 });
        expect(await buttonsUnder(page.locator('main'), lane.x + lane.width), path).toEqual([]);
      }
    });

    test('the profile save bar stays free while a toast reports a refused save', async ({ page, bridge }) => {
      await openApp(page, bridge, '/reglages/profil');
      await page.getByLabel('prénom', { exact: true }).fill(' ');
      const save = page.getByRole('button', { name: 'enregistrer mes modifications' });
      await save.click();
      await expect(page.locator('[data-sonner-toast]').filter({ hasText: 'il manque encore votre prénom' })).toHaveAttribute('data-mounted', 'true');
      expect(await hitAtCentre(save)).toBe(true);
    });
  });
}

test.describe('toasts', () => {
  test.use({ viewport: SMALLEST });

  test('toasts behind the front one show no text', async ({ page, bridge }) => {
    await openApp(page, bridge);
    // A tall toast, then a short one in front of it.
    await page.goto(`${bridge.url}/reglages/profil`);
    const input = page.getByTestId('profil-photo-input');
    await input.setInputFiles({ name: 'moi.png', mimeType: 'image/png', buffer: Buffer.alloc(600_000) });
    const tall = page.locator('[data-sonner-toast]').filter({ hasText: 'cette photo est trop lourde' });
    await expect(tall).toBeVisible();
    await page.getByLabel('prénom', { exact: true }).fill(' ');
    await page.getByRole('button', { name: 'enregistrer mes modifications' }).click();
    const short = page.locator('[data-sonner-toast]').filter({ hasText: 'il manque encore votre prénom' });
    await expect(short).toHaveAttribute('data-front', 'true');
    await page.mouse.move(10, 700);
    await expect(tall).toHaveAttribute('data-expanded', 'false');
    await expect
      .poll(() => tall.locator('[data-title]').evaluate((el) => Number(getComputedStyle(el.parentElement!).opacity) * Number(getComputedStyle(el).opacity)))
      .toBe(0);
  });
});

// The settings menu is taller than a 720-pixel window: it scrolls on its own, so its last entry
// is reached from a short section as from a long one, at each size a laptop gives the window.
for (const viewport of [SMALLEST, { width: 1280, height: 800 }, { width: 1366, height: 768 }]) {
  test(`every settings entry is within reach at ${viewport.width} × ${viewport.height}`, async ({ page, bridge }) => {
    await page.setViewportSize(viewport);
    await openApp(page, bridge, '/reglages/cle-api');
    const menu = page.getByRole('navigation', { name: 'sections des réglages' });
    const last = menu.getByRole('link', { name: 'à propos' });
    await last.scrollIntoViewIfNeeded();
    const box = (await last.boundingBox())!;
    expect(box.y).toBeGreaterThanOrEqual(0);
    expect(box.y + box.height).toBeLessThanOrEqual(viewport.height);
    await last.click();
    await expect(page).toHaveURL(/\/reglages\/a-propos$/);
    // And back up to the first one.
    const first = menu.getByRole('link', { name: 'profil' });
    await first.click();
    await expect(page).toHaveURL(/\/reglages\/profil$/);
  });
}
