import { expect, openApp, test } from './bridge';

test.describe('help centre', () => {
  test('searching "météo" lists the weather article first, and its card opens it', async ({ page, bridge }) => {
    await openApp(page, bridge, '/aide');
    await expect(page.getByRole('heading', { level: 1, name: "aide & mode d'emploi" })).toBeVisible();
    await page.getByRole('searchbox').pressSequentially('météo');
    await expect(page.getByText('1 article(s) trouvé(s)')).toBeVisible();
    const cartes = page.locator('main a[href^="/aide/"]');
    await expect(cartes.first()).toContainText('activer la météo');
    await cartes.first().click();

    await expect(page).toHaveURL(/\/aide\/configurer-meteo$/);
    await expect(page.getByRole('heading', { level: 1, name: 'activer la météo' })).toBeVisible();
    await page.getByRole('region', { name: 'aller directement à' }).getByRole('link').first().click();
    await expect(page).toHaveURL(/\/reglages\/profil$/);
  });

  test('an unknown article shows the not-found text and leads back to the index', async ({ page, bridge }) => {
    await openApp(page, bridge, '/aide/pas-un-article');
    await expect(page.getByText("cet article n'existe pas ou plus.")).toBeVisible();
    await page.getByRole('button', { name: "← retour à l'aide" }).click();
    await expect(page).toHaveURL(/\/aide$/);
    await expect(page.getByRole('heading', { level: 2 })).toHaveCount(9);
  });
});

test.describe('help centre in German', () => {
  test.use({ locale: 'de-DE' });

  test('the index shows the German categories and articles in two columns', async ({ page, bridge }) => {
    await openApp(page, bridge, '/aide');
    await expect(page.getByRole('heading', { level: 1, name: 'Hilfe & Anleitung' })).toBeVisible();
    const kategorien = page.getByRole('heading', { level: 2 });
    await expect(kategorien).toHaveCount(9);
    await expect(kategorien.first()).toHaveText('🌱Erste Schritte');
    await expect(page.getByRole('link', { name: /Artikel lesen/ })).toHaveCount(37);

    // Two cards of a category sit side by side on a wide window.
    const [erste, zweite] = await page.locator('main a[href^="/aide/"]').evaluateAll((els) =>
      els.slice(0, 2).map((el) => el.getBoundingClientRect().top),
    );
    expect(erste).toBe(zweite);

    await page.getByRole('searchbox').fill('privatsphare');
    await expect(page.getByText('1 Artikel gefunden')).toBeVisible();
    await expect(page.locator('main a[href^="/aide/"]')).toHaveText([/Datenschutz und DSGVO/]);
  });
});
