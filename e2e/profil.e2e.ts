// The profile settings page: defaults, the unsaved-changes bar, saving, the photo limit, and the
// guards against leaving with unsaved changes.
import type { Page } from '@playwright/test';
import { expect, openApp, test, type Bridge } from './bridge';

const DB = 'sqlite:mirabou.db';

async function sql(bridge: Bridge, cmd: 'select' | 'execute', query: string, values: unknown[] = []) {
  const answer = await bridge.invoke(`plugin:sql|${cmd}`, { db: DB, query, values });
  expect(answer.err).toBeUndefined();
  return answer.ok as Record<string, unknown>[];
}

const png = (size: number) => {
  const bytes = Buffer.alloc(size);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(bytes);
  return { name: 'moi.png', mimeType: 'image/png', buffer: bytes };
};

const saveBar = (page: Page) => page.locator('[data-profil-save-bar]');
const unsaved = (page: Page) => saveBar(page).getByText('modifications non enregistrées');
const saveButton = (page: Page) => page.getByRole('button', { name: 'enregistrer mes modifications' });
const cancelButton = (page: Page) => page.getByRole('button', { name: 'annuler', exact: true });
const firstName = (page: Page) => page.getByLabel('prénom', { exact: true });

async function openProfile(page: Page, bridge: Bridge) {
  await openApp(page, bridge, '/reglages/profil');
  await expect(page.getByRole('heading', { name: 'identité' })).toBeVisible();
}

test('without a profile the page shows the defaults, and saving stores the trimmed first name', async ({ page, bridge }) => {
  await openProfile(page, bridge);
  await expect(firstName(page)).toHaveValue('');
  await expect(page.getByRole('combobox', { name: "nombre d'enfants maximum agréé" })).toHaveText('3 enfants');
  await expect(page.getByRole('combobox', { name: 'démarrer chaque journée par' })).toHaveText("aujourd'hui");
  await expect(page.getByRole('checkbox', { name: 'me notifier les changements importants' })).toBeChecked();
  await expect(page.getByText("le matin à partir de 7h30 et le soir jusqu'à 18h30")).toBeVisible();
  await expect(page.getByRole('group', { name: 'vendredi' }).getByRole('button', { name: 'après-midi' })).toHaveAttribute(
    'aria-pressed',
    'true',
  );
  // Nothing to save: no bar, so it covers nothing.
  await expect(saveBar(page)).toHaveCount(0);
  await expect(saveButton(page)).toHaveCount(0);
  await expect(cancelButton(page)).toHaveCount(0);

  // Cancel puts the saved copy back.
  await firstName(page).fill('Sophie');
  await expect(unsaved(page)).toBeVisible();
  await cancelButton(page).click();
  await expect(firstName(page)).toHaveValue('');
  await expect(unsaved(page)).toHaveCount(0);

  // A blank first name is not saved.
  await page.getByLabel('nom (optionnel)').fill('   ');
  await saveButton(page).click();
  await expect(page.getByText('il manque encore votre prénom pour pouvoir enregistrer.')).toBeVisible();
  expect(await sql(bridge, 'select', 'SELECT id FROM profil_am')).toEqual([]);

  // A half-day turned on and off again still differs from the saved copy, and saves the same days.
  const samedi = page.getByRole('group', { name: 'samedi' }).getByRole('button', { name: 'matin' });
  await samedi.click();
  await samedi.click();
  await firstName(page).fill('  Sophie ');
  await expect(unsaved(page)).toBeVisible();
  await saveButton(page).click();
  await expect(page.getByText('vos modifications ont été enregistrées.')).toBeVisible();
  await expect(unsaved(page)).toHaveCount(0);
  expect(await sql(bridge, 'select', 'SELECT prenom, nom, jours_travail FROM profil_am')).toEqual([
    {
      prenom: 'Sophie',
      nom: null,
      jours_travail:
        '{"lundi":{"matin":true,"aprem":true},"mardi":{"matin":true,"aprem":true},"mercredi":{"matin":true,"aprem":true},' +
        '"jeudi":{"matin":true,"aprem":true},"vendredi":{"matin":true,"aprem":true}}',
    },
  ]);
  await page.reload();
  await expect(firstName(page)).toHaveValue('Sophie');
});

test('a capacity stored outside 1 to 4 selects nothing and is saved unchanged', async ({ page, bridge }) => {
  await openApp(page, bridge);
  await sql(bridge, 'execute', "INSERT INTO profil_am (id, prenom, capacite_accueil) VALUES (1, 'Sophie', 6)");
  await page.goto(`${bridge.url}/reglages/profil`);
  await expect(firstName(page)).toHaveValue('Sophie');
  await expect(page.getByRole('combobox', { name: "nombre d'enfants maximum agréé" })).not.toContainText('enfant');
  await page.getByLabel("adresse d'exercice (optionnel)").fill('Lyon');
  await saveButton(page).click();
  await expect(unsaved(page)).toHaveCount(0);
  expect(await sql(bridge, 'select', 'SELECT capacite_accueil, adresse FROM profil_am')).toEqual([
    { capacite_accueil: 6, adresse: 'Lyon' },
  ]);
});

test('a photo of 512,000 bytes is taken and one of 512,001 is refused', async ({ page, bridge }) => {
  await openProfile(page, bridge);
  const input = page.getByTestId('profil-photo-input');
  const photo = page.getByRole('img', { name: 'photo de profil' });

  await input.setInputFiles(png(512_001));
  await expect(page.getByText('cette photo est trop lourde. choisissez-en une plus petite (500 ko maximum).')).toBeVisible();
  await expect(photo).toHaveCount(0);
  await expect(unsaved(page)).toHaveCount(0);

  // Bytes that are no picture are refused whatever the file says it is.
  await input.setInputFiles({ name: 'moi.png', mimeType: 'image/png', buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>') });
  await expect(page.getByText('impossible de lire cette photo. réessayez avec une autre.')).toBeVisible();

  await input.setInputFiles(png(512_000));
  await expect(photo).toHaveAttribute('src', /^data:image\/png;base64,iVBORw0KGgo/);
  await expect(unsaved(page)).toBeVisible();
  await page.getByRole('button', { name: 'retirer' }).click();
  await expect(photo).toHaveCount(0);
  await expect(unsaved(page)).toHaveCount(0);
});

test('leaving with unsaved changes is held; the language applies at once and is no change', async ({ page, bridge }) => {
  await openProfile(page, bridge);
  await firstName(page).fill('Sophie');
  const sidebar = page.getByRole('complementary', { name: 'menu principal' });

  await sidebar.getByRole('link', { name: 'aide' }).click();
  const blocker = page.getByRole('dialog', { name: 'quitter sans enregistrer ?' });
  await expect(blocker).toContainText('vous avez des modifications non enregistrées. les abandonner et continuer ?');
  await blocker.getByRole('button', { name: 'rester ici' }).click();
  await expect(blocker).toBeHidden();
  await expect(page).toHaveURL(/\/reglages\/profil$/);
  await expect(firstName(page)).toHaveValue('Sophie');

  // The window's close (as the host asks the page for it) gets the program's own question, with
  // "continuer" focused; the page puts no browser box of its own.
  let browserBox = false;
  page.on('dialog', () => (browserBox = true));
  expect(await page.evaluate(() => window.__MIRABOU_CLOSE__!('ask'))).toBe('asking');
  const question = page.getByRole('dialog', { name: 'abandonner vos modifications ?' });
  await expect(question.getByRole('button', { name: 'continuer' })).toBeFocused();
  await question.getByRole('button', { name: 'continuer' }).click();
  await expect(question).toBeHidden();
  await expect(firstName(page)).toHaveValue('Sophie');
  expect(browserBox).toBe(false);

  await sidebar.getByRole('link', { name: 'aide' }).click();
  await blocker.getByRole('button', { name: 'oui, abandonner' }).click();
  await expect(page).toHaveURL(/\/aide$/);

  // Clean again: moves are not held, and the language switch leaves the page clean.
  await page.goto(`${bridge.url}/reglages/profil`);
  await expect(firstName(page)).toHaveValue('');
  await page.getByRole('combobox', { name: "langue de l'application" }).click();
  await page.getByRole('option', { name: 'English' }).click();
  await expect(page.getByRole('heading', { name: 'identity' })).toBeVisible();
  await expect(saveBar(page)).toHaveCount(0);
  await page.getByRole('link', { name: 'help', exact: true }).click();
  await expect(page).toHaveURL(/\/aide$/);
  expect(await page.evaluate(() => localStorage.getItem('mrbu-language'))).toBe('en');
});
