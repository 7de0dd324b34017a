// The planning rules and rituals settings sections.
import type { Page } from '@playwright/test';
import { expect, openApp, sql, test, type Bridge } from './bridge';

const RULES = `SELECT activites_min, activites_max, delai_theme_jours, delai_materiel_jours, variete_par_jour, inclure_weekend
               FROM regles_planning`;

async function openRules(page: Page, bridge: Bridge) {
  await openApp(page, bridge, '/reglages/regles');
  await expect(page.getByRole('heading', { name: 'composition des journées' })).toBeVisible();
}

const field = (page: Page, label: string) => page.getByLabel(label, { exact: true });
const saveButton = (page: Page) => page.getByRole('button', { name: 'enregistrer', exact: true });
const unsaved = (page: Page) => page.getByText('modifications non enregistrées');

test('rules: every number is kept within its bounds, and the save stores what is shown', async ({ page, bridge }) => {
  await openRules(page, bridge);
  await expect(saveButton(page)).toBeDisabled();
  await expect(unsaved(page)).toHaveCount(0);

  await field(page, "délai avant retour d'un thème (jours)").fill('9');
  await expect(field(page, "délai avant retour d'un thème (jours)")).toHaveValue('7');
  await field(page, "délai avant retour d'un objet (jours)").fill('20');
  await expect(field(page, "délai avant retour d'un objet (jours)")).toHaveValue('14');
  await field(page, 'activités dirigées par jour (minimum)').fill('');
  await expect(field(page, 'activités dirigées par jour (minimum)')).toHaveValue('1');
  await page.getByRole('combobox', { name: 'variété des activités' }).click();
  await page.getByRole('option', { name: 'haute (plus de surprises)' }).click();
  await page.getByRole('checkbox', { name: 'inclure samedi et dimanche' }).check();

  await expect(unsaved(page)).toBeVisible();
  await saveButton(page).click();
  await expect(page.getByText('vos règles ont été enregistrées.')).toBeVisible();
  await expect(unsaved(page)).toHaveCount(0);
  await expect(saveButton(page)).toBeDisabled();
  expect(await sql(bridge, RULES)).toEqual([
    { activites_min: 1, activites_max: 3, delai_theme_jours: 7, delai_materiel_jours: 14, variete_par_jour: 'haute', inclure_weekend: 1 },
  ]);

  await page.reload();
  await expect(field(page, "délai avant retour d'un thème (jours)")).toHaveValue('7');
  await expect(page.getByRole('checkbox', { name: 'inclure samedi et dimanche' })).toBeChecked();
});

test('rules: a minimum above the maximum is refused, an equal one saved', async ({ page, bridge }) => {
  await openRules(page, bridge);
  await field(page, 'activités dirigées par jour (minimum)').fill('4');
  await saveButton(page).click();
  await expect(page.getByText("le minimum d'activités ne peut pas dépasser le maximum.")).toBeVisible();
  await expect(unsaved(page)).toBeVisible();
  expect(await sql(bridge, 'SELECT activites_min, activites_max FROM regles_planning')).toEqual([
    { activites_min: 2, activites_max: 3 },
  ]);

  await field(page, 'activités dirigées par jour (minimum)').fill('3');
  await saveButton(page).click();
  await expect(page.getByText('vos règles ont été enregistrées.')).toBeVisible();
  expect(await sql(bridge, 'SELECT activites_min, activites_max FROM regles_planning')).toEqual([
    { activites_min: 3, activites_max: 3 },
  ]);
});

test('rules: the defaults are loaded without saving; after a reset of the row they are shown and saved', async ({ page, bridge }) => {
  await openRules(page, bridge);
  const defaults = page.getByRole('button', { name: 'valeurs par défaut' });
  // Equal to what is stored: nothing to save.
  await defaults.click();
  await expect(page.getByText('valeurs par défaut chargées — pensez à enregistrer.')).toBeVisible();
  await expect(saveButton(page)).toBeDisabled();
  await expect(unsaved(page)).toHaveCount(0);

  await sql(bridge, 'UPDATE regles_planning SET delai_theme_jours = 5, adaptation_meteo = 0 WHERE id = 1');
  await page.reload();
  await expect(field(page, "délai avant retour d'un thème (jours)")).toHaveValue('5');
  await defaults.click();
  await expect(field(page, "délai avant retour d'un thème (jours)")).toHaveValue('2');
  await expect(page.getByRole('checkbox', { name: 'adapter automatiquement à la météo' })).toBeChecked();
  await expect(unsaved(page)).toBeVisible();
  await expect(saveButton(page)).toBeEnabled();
  expect(await sql(bridge, 'SELECT delai_theme_jours, adaptation_meteo FROM regles_planning')).toEqual([
    { delai_theme_jours: 5, adaptation_meteo: 0 },
  ]);

  // The profile data were reset: the section shows the defaults and the save brings row 1 back.
  await sql(bridge, 'DELETE FROM regles_planning');
  await page.reload();
  await expect(field(page, "délai avant retour d'un thème (jours)")).toHaveValue('2');
  await field(page, 'activités dirigées par jour (maximum)').fill('4');
  await saveButton(page).click();
  await expect(page.getByText('vos règles ont été enregistrées.')).toBeVisible();
  expect(await sql(bridge, 'SELECT id, activites_max, delai_theme_jours FROM regles_planning')).toEqual([
    { id: 1, activites_max: 4, delai_theme_jours: 2 },
  ]);
});

test('rituals: added, edited and deleted, with the missing-name refusal', async ({ page, bridge }) => {
  await openApp(page, bridge, '/reglages/rituels');
  await expect(page.getByRole('heading', { name: 'mes rituels' })).toBeVisible();
  await expect(page.getByText('aucun rituel pour le moment.', { exact: false })).toBeVisible();

  await page.getByRole('button', { name: 'ajouter un rituel' }).click();
  const dialog = page.getByRole('dialog', { name: 'ajouter un rituel' });
  await expect(dialog.getByLabel('nom du rituel')).toBeFocused();
  await dialog.getByLabel('nom du rituel').fill('   ');
  await dialog.getByRole('button', { name: 'ajouter', exact: true }).click();
  await expect(page.getByText('il manque le nom du rituel.')).toBeVisible();
  await expect(dialog).toBeVisible();

  await dialog.getByLabel('nom du rituel').fill(' comptine du bonjour ');
  await dialog.getByRole('combobox', { name: 'moment' }).click();
  await page.getByRole('option', { name: 'avant la sieste' }).click();
  await dialog.getByLabel('durée (minutes, optionnel)').fill('5');
  await dialog.getByLabel('contenu (optionnel)').fill('   ');
  await dialog.getByRole('button', { name: 'ajouter', exact: true }).click();
  await expect(page.getByText('rituel ajouté.')).toBeVisible();
  await expect(dialog).toBeHidden();

  const card = page.getByRole('listitem').filter({ hasText: 'comptine du bonjour' });
  await expect(card).toContainText('avant la sieste · 5 min');
  expect(await sql(bridge, 'SELECT nom, moment, duree_min, contenu FROM rituels')).toEqual([
    { nom: 'comptine du bonjour', moment: 'avant_sieste', duree_min: 5, contenu: null },
  ]);

  await card.getByRole('button', { name: 'modifier' }).click();
  const edit = page.getByRole('dialog', { name: 'modifier le rituel' });
  await expect(edit.getByLabel('nom du rituel')).toHaveValue('comptine du bonjour');
  await edit.getByLabel('durée (minutes, optionnel)').fill('');
  await edit.getByLabel('contenu (optionnel)').fill('bonjour mes amis');
  await edit.getByRole('button', { name: 'enregistrer' }).click();
  await expect(page.getByText('rituel modifié.')).toBeVisible();
  // Without a duration only the moment shows.
  await expect(card.getByText('avant la sieste', { exact: true })).toBeVisible();
  await expect(card.getByText('bonjour mes amis')).toBeVisible();

  await card.getByRole('button', { name: 'supprimer' }).click();
  const confirm = page.getByRole('dialog', { name: 'supprimer « comptine du bonjour » ?' });
  await confirm.getByRole('button', { name: 'oui, supprimer' }).click();
  await expect(page.getByText('rituel supprimé.')).toBeVisible();
  await expect(confirm).toBeHidden();
  await expect(page.getByText('aucun rituel pour le moment.', { exact: false })).toBeVisible();
  expect(await sql(bridge, 'SELECT id FROM rituels')).toEqual([]);
});
