import { expect, openApp, test, type Bridge } from './bridge';
import type { Page } from '@playwright/test';

const DB = 'sqlite:mirabou.db';

async function choixStockes(bridge: Bridge): Promise<Record<string, string> | null> {
  const r = await bridge.invoke('plugin:sql|select', {
    db: DB,
    query: 'SELECT value FROM settings WHERE key = $1',
    values: ['saison.fetes'],
  });
  const rows = r.ok as Array<{ value: string }>;
  return rows.length ? JSON.parse(rows[0].value) : null;
}

async function stocker(bridge: Bridge, choix: Record<string, string>) {
  const r = await bridge.invoke('plugin:sql|execute', {
    db: DB,
    query: 'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value',
    values: ['saison.fetes', JSON.stringify(choix)],
  });
  expect(r.err).toBeUndefined();
}

/** Today, for the page, is this local day (the clock stays fixed; timers keep running). */
const leJour = (page: Page, iso: string) => page.clock.setFixedTime(new Date(`${iso}T10:00:00`));

const accentRacine = (page: Page) =>
  page.evaluate(() => document.documentElement.style.getPropertyValue('--accent'));
const couleurMarque = (page: Page) =>
  page.locator('[data-app-sidebar] span.text-accent').evaluate((e) => getComputedStyle(e).color);
/** The colour the browser gives an "H S% L%" triplet, as the style sheet's tokens use them. */
const couleurDe = (page: Page, triplet: string) =>
  page.evaluate((t) => {
    const sonde = document.createElement('span');
    sonde.style.color = `hsl(${t})`;
    document.body.append(sonde);
    const couleur = getComputedStyle(sonde).color;
    sonde.remove();
    return couleur;
  }, triplet);

test.describe('my year', () => {
  test('lists the months of the year and opens the current one', async ({ page, bridge }) => {
    await leJour(page, '2026-10-10');
    await openApp(page, bridge, '/reglages/mon-annee');
    await expect(page.getByRole('heading', { level: 2, name: 'mon année' })).toBeVisible();
    const mois = page.getByRole('button', { name: /^(Janvier|Février|Mars|Avril|Mai|Juin|Juillet|Août|Septembre|Octobre|Novembre|Décembre)/ });
    await expect(mois).toHaveCount(12);
    await expect(page.getByRole('button', { name: /^Octobre/ })).toHaveAttribute('aria-expanded', 'true');
    await expect(page.getByRole('button', { name: /^Août/ })).toHaveAttribute('aria-expanded', 'false');
    await expect(page.locator('[data-compteur-actives]')).toHaveText('17 / 36');
    await expect(page.getByRole('link', { name: 'mon année' })).toHaveAttribute('aria-current', 'page');
    await expect(page.getByRole('checkbox', { name: /la semaine du goût/ })).toBeChecked();
  });

  test('a switched row is stored and stays switched after a reload', async ({ page, bridge }) => {
    await leJour(page, '2026-10-10');
    await openApp(page, bridge, '/reglages/mon-annee');
    const animaux = page.getByRole('checkbox', { name: /journée des animaux/ });
    await expect(animaux).toBeEnabled();
    await expect(animaux).not.toBeChecked();
    await animaux.click();
    await expect(animaux).toBeChecked();
    await expect.poll(() => choixStockes(bridge)).toEqual({ journee_des_animaux: 'oui' });

    await page.reload();
    await expect(page.getByRole('checkbox', { name: /journée des animaux/ })).toBeChecked();
    await expect(page.locator('[data-compteur-actives]')).toHaveText('18 / 36');
  });
});

test.describe('season colours', () => {
  test("the layout's accent follows the active theme of the day", async ({ page, bridge }) => {
    await leJour(page, '2026-10-25'); // also the day clocks go back in Paris
    await openApp(page, bridge);
    // citrouilles, #E07B39
    await expect.poll(() => accentRacine(page)).toBe('24 73% 55%');
    expect(await couleurMarque(page)).toBe(await couleurDe(page, '24 73% 55%'));

    // Without citrouilles the longer window of feuilles_marrons (#B9622C) holds the day.
    await stocker(bridge, { citrouilles: 'non' });
    await page.reload();
    await expect.poll(() => accentRacine(page)).toBe('23 62% 45%');
    expect(await couleurMarque(page)).toBe(await couleurDe(page, '23 62% 45%'));
  });

  test('a day without a theme keeps the base colours', async ({ page, bridge }) => {
    await leJour(page, '2026-08-15');
    await openApp(page, bridge, '/reglages/mon-annee');
    // Database calls are answered in order: once the section has read the choices, the
    // layout, which asked first, has them too.
    await expect(page.getByRole('button', { name: 'tout activer' })).toBeEnabled();
    expect(await accentRacine(page)).toBe('');
  });
});
