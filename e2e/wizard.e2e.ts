// The first-run wizard on a fresh data folder, through every step to the application.
import type { Page } from '@playwright/test';
import { expect, openApp, test, type Bridge } from './bridge';

const DB = 'sqlite:mirabou.db';

async function select(bridge: Bridge, query: string, values: unknown[] = []) {
  const answer = await bridge.invoke('plugin:sql|select', { db: DB, query, values });
  expect(answer.err).toBeUndefined();
  return answer.ok as Record<string, unknown>[];
}

async function execute(bridge: Bridge, query: string) {
  const answer = await bridge.invoke('plugin:sql|execute', { db: DB, query, values: [] });
  expect(answer.err).toBeUndefined();
}

const savedStep = async (bridge: Bridge) =>
  (await select(bridge, "SELECT value FROM settings WHERE key = 'wizard_current_step'"))[0]?.value;

const heading = (page: Page, name: string) => page.getByRole('heading', { level: 1, name });
const progress = (page: Page) => page.getByRole('progressbar');
const next = (page: Page) => page.getByRole('button', { name: 'suivant →' });
const sidebar = (page: Page) => page.getByRole('complementary', { name: 'menu principal' });

test('a fresh data folder goes through the seven steps to the application', async ({ page, bridge }) => {
  await openApp(page, bridge, '/', { asIs: true });
  await expect(heading(page, 'bienvenue dans mirabou !')).toBeVisible();
  await expect(progress(page)).toHaveAttribute('aria-valuenow', '1');
  await expect(progress(page)).toHaveAccessibleName('étape 1 sur 7');
  await expect(sidebar(page)).toHaveCount(0);
  await page.getByRole('button', { name: "c'est parti" }).click();

  // 2: first name, focused at once.
  await expect(heading(page, 'comment souhaitez-vous que je vous appelle ?')).toBeVisible();
  await expect(page.getByRole('main').locator('[data-direction]')).toHaveAttribute('data-direction', 'forward');
  await expect(page.getByLabel('votre prénom')).toBeFocused();
  await page.getByLabel('votre prénom').fill('  Sophie ');
  await next(page).click();

  // 3: hours. A cleared field holds the step until both times are complete.
  await expect(heading(page, 'à quelle heure se passe votre journée ?')).toBeVisible();
  const arrival = page.getByLabel('le matin, vous accueillez à partir de');
  const departure = page.getByLabel('le soir, le dernier enfant part au plus tard à');
  await expect(arrival).toHaveValue('7h30');
  await expect(departure).toHaveValue('18h30');
  await arrival.fill('');
  await expect(next(page)).toBeDisabled();
  await arrival.fill('08:15');
  await departure.fill('17:45');
  await expect(next(page)).toBeEnabled();
  expect(await savedStep(bridge)).toBe('3');

  // A save that fails keeps the wizard on its step, and the step reached stays as it was.
  await execute(bridge, 'ALTER TABLE horaires RENAME TO horaires_away');
  await next(page).click();
  await expect(next(page)).toBeEnabled();
  await expect(heading(page, 'à quelle heure se passe votre journée ?')).toBeVisible();
  expect(await savedStep(bridge)).toBe('3');
  await execute(bridge, 'ALTER TABLE horaires_away RENAME TO horaires');
  await next(page).click();

  // 4: working days, read from the profile (Monday to Friday until chosen).
  await expect(heading(page, 'quels jours et demi-journées travaillez-vous ?')).toBeVisible();
  await expect.poll(() => savedStep(bridge)).toBe('4');
  const day = (name: string) => page.getByRole('group', { name });
  await expect(day('lundi').getByRole('button', { name: 'matin' })).toHaveAttribute('aria-pressed', 'true');
  await expect(day('samedi')).not.toHaveAttribute('data-worked');
  await day('mercredi').getByRole('button', { name: 'après-midi' }).click();
  await day('samedi').getByRole('button', { name: 'matin' }).click();
  await expect(day('samedi')).toHaveAttribute('data-worked', 'true');
  await next(page).click();

  // 5: children. A reload in the middle opens the wizard at the step reached.
  await expect(heading(page, 'quels enfants accueillez-vous en ce moment ?')).toBeVisible();
  await expect.poll(() => savedStep(bridge)).toBe('5');
  await page.reload();
  await expect(heading(page, 'quels enfants accueillez-vous en ce moment ?')).toBeVisible();
  await expect(progress(page)).toHaveAttribute('aria-valuenow', '5');

  await page.getByRole('button', { name: 'ajouter un enfant' }).click();
  const dialog = page.getByRole('dialog', { name: 'ajouter un enfant' });
  await expect(dialog.getByLabel('prénom')).toBeFocused();
  await dialog.getByLabel('prénom').fill('   ');
  await expect(dialog.getByRole('button', { name: 'ajouter' })).toBeDisabled();
  await dialog.getByLabel('prénom').fill(' Léo ');
  await dialog.getByLabel('date de naissance').fill('2024-03-20');
  await dialog.getByRole('button', { name: 'ajouter' }).click();
  await expect(dialog).toBeHidden();
  await page.getByRole('button', { name: 'ajouter un enfant' }).click();
  await page.getByRole('dialog').getByLabel('prénom').fill('Jade');
  await page.getByRole('dialog').getByRole('button', { name: 'ajouter' }).click();
  await expect(page.getByText('âge non renseigné')).toBeVisible();

  // Correcting opens the dialog with the child's values.
  await page.getByRole('button', { name: 'modifier Jade' }).click();
  const edit = page.getByRole('dialog', { name: "modifier l'enfant" });
  await expect(edit.getByLabel('prénom')).toHaveValue('Jade');
  await edit.getByLabel('prénom').fill('Jeanne');
  await edit.getByRole('button', { name: 'enregistrer' }).click();
  await expect(page.getByRole('button', { name: 'modifier Jeanne' })).toBeVisible();

  await page.getByRole('button', { name: 'supprimer Jeanne' }).click();
  const confirm = page.getByRole('dialog', { name: 'supprimer Jeanne ?' });
  await confirm.getByRole('button', { name: 'oui, supprimer' }).click();
  await expect(page.getByRole('button', { name: 'modifier Jeanne' })).toHaveCount(0);
  await expect(page.getByRole('listitem')).toHaveCount(1);
  await next(page).click();

  // 6: themes, all chosen until a choice is stored.
  await expect(heading(page, 'quels thèmes vous tiennent à cœur ?')).toBeVisible();
  const themes = page.locator('button[aria-pressed]');
  await expect(themes).toHaveCount(9);
  await expect(page.locator('button[aria-pressed="true"]')).toHaveCount(9);
  await page.getByRole('button', { name: 'éveil à la nature' }).click();
  await expect(page.getByRole('button', { name: 'éveil à la nature' })).toHaveAttribute('aria-pressed', 'false');
  await next(page).click();

  // 7: ready. Only the button that finishes.
  await expect(heading(page, 'voilà, je vous connais déjà bien !')).toBeVisible();
  await expect(page.getByRole('img', { name: 'une semaine de planning validée' })).toBeVisible();
  await expect(page.getByRole('button', { name: '← précédent' })).toHaveCount(0);
  await expect.poll(() => savedStep(bridge)).toBe('7');
  await page.reload();
  await expect(progress(page)).toHaveAttribute('aria-valuenow', '7');
  await page.getByRole('button', { name: "aller à l'écran « aujourd'hui »" }).click();
  await expect(sidebar(page)).toBeVisible();

  expect(await select(bridge, 'SELECT prenom, heure_accueil, heure_dernier_depart, jours_travail FROM profil_am')).toEqual([
    {
      prenom: 'Sophie',
      heure_accueil: '08:15',
      heure_dernier_depart: '17:45',
      jours_travail:
        '{"lundi":{"matin":true,"aprem":true},"mardi":{"matin":true,"aprem":true},"mercredi":{"matin":true,"aprem":false},' +
        '"jeudi":{"matin":true,"aprem":true},"vendredi":{"matin":true,"aprem":true},"samedi":{"matin":true,"aprem":false}}',
    },
  ]);
  expect(await select(bridge, 'SELECT count(*) AS n FROM horaires')).toEqual([{ n: 8 }]);
  // Her day is ready at once, built from the hours she gave.
  expect(await select(bridge, 'SELECT nom, is_default FROM profils_journee')).toEqual([{ nom: 'semaine standard', is_default: 1 }]);
  expect(await select(bridge, 'SELECT min(heure_debut) AS debut, max(heure_fin) AS fin, count(*) AS n FROM plages')).toEqual([
    { debut: '08:15', fin: '17:45', n: 8 },
  ]);
  expect(await select(bridge, 'SELECT prenom, date_naissance FROM enfants')).toEqual([{ prenom: 'Léo', date_naissance: '2024-03-20' }]);
  expect(await select(bridge, 'SELECT theme_id FROM preferences_themes WHERE actif = 0')).toEqual([{ theme_id: 'eveil_nature' }]);

  // Completed: a reload goes straight to the application.
  await page.reload();
  await expect(sidebar(page)).toBeVisible();
  await expect(progress(page)).toHaveCount(0);
});

test('"plus tard" leaves the wizard for good, keeping only what was saved', async ({ page, bridge }) => {
  await openApp(page, bridge, '/', { asIs: true });
  await page.getByRole('button', { name: "c'est parti" }).click();
  await page.getByLabel('votre prénom').fill('Sophie');
  await next(page).click();
  await expect(heading(page, 'à quelle heure se passe votre journée ?')).toBeVisible();
  await page.getByLabel('le matin, vous accueillez à partir de').fill('09:00');

  // Back does not save the step being left; it slides in from the left.
  await page.getByRole('button', { name: '← précédent' }).click();
  await expect(page.getByLabel('votre prénom')).toHaveValue('Sophie');
  await expect(page.getByRole('main').locator('[data-direction]')).toHaveAttribute('data-direction', 'backward');
  await next(page).click();
  await expect(page.getByLabel('le matin, vous accueillez à partir de')).toHaveValue('7h30');

  await page.getByRole('button', { name: 'plus tard' }).click();
  await expect(sidebar(page)).toBeVisible();
  expect(await select(bridge, 'SELECT prenom, heure_accueil, jours_travail FROM profil_am')).toEqual([
    { prenom: 'Sophie', heure_accueil: null, jours_travail: null },
  ]);
  // Without hours the day is built from the usual ones.
  expect(await select(bridge, 'SELECT min(heure_debut) AS debut, max(heure_fin) AS fin FROM plages')).toEqual([
    { debut: '07:30', fin: '18:30' },
  ]);
  expect(await select(bridge, "SELECT value FROM settings WHERE key = 'wizard_completed'")).toEqual([{ value: 'true' }]);
  await page.reload();
  await expect(sidebar(page)).toBeVisible();
});

test('Enter goes next on a step whose fields can be read; every step after the first goes back', async ({ page, bridge }) => {
  await openApp(page, bridge, '/', { asIs: true });
  await page.getByRole('button', { name: "c'est parti" }).click();
  await page.getByLabel('votre prénom').fill('Sophie');
  await page.getByLabel('votre prénom').press('Enter');

  // An hour it cannot read holds the step, on that field with its message.
  await expect(heading(page, 'à quelle heure se passe votre journée ?')).toBeVisible();
  const arrival = page.getByLabel('le matin, vous accueillez à partir de');
  await arrival.fill('8h6');
  await arrival.press('Enter');
  await expect(arrival).toBeFocused();
  await expect(page.getByText('heure non reconnue', { exact: false })).toBeVisible();
  await expect(heading(page, 'à quelle heure se passe votre journée ?')).toBeVisible();
  await arrival.fill('8h');
  await arrival.press('Enter');

  await expect(heading(page, 'quels jours et demi-journées travaillez-vous ?')).toBeVisible();
  await next(page).click();

  // The children step goes back like the others; Enter in its dialog adds the child, not the step.
  await expect(heading(page, 'quels enfants accueillez-vous en ce moment ?')).toBeVisible();
  await expect(page.getByRole('button', { name: "j'en ajouterai après" })).toBeVisible();
  await page.getByRole('button', { name: 'ajouter un enfant' }).click();
  await page.getByRole('dialog').getByLabel('prénom').fill('Léo');
  await page.getByRole('dialog').getByLabel('prénom').press('Enter');
  await expect(page.getByRole('button', { name: 'modifier Léo' })).toBeVisible();
  await expect(heading(page, 'quels enfants accueillez-vous en ce moment ?')).toBeVisible();
  await page.getByRole('button', { name: '← précédent' }).click();
  await expect(heading(page, 'quels jours et demi-journées travaillez-vous ?')).toBeVisible();

  expect(await select(bridge, 'SELECT prenom, heure_accueil FROM profil_am')).toEqual([{ prenom: 'Sophie', heure_accueil: '08:00' }]);
});
