// The hours settings section: the default day, the timeline, the slot form and the profiles.
import type { Locator, Page } from '@playwright/test';
import { expect, openApp, sql, test, type Bridge } from './bridge';

const profilSelect = (page: Page) => page.getByRole('combobox', { name: 'profil actif' });
const track = (page: Page) => page.getByTestId('horaires-piste');
const slot = (page: Page, name: string) => track(page).getByRole('button', { name });
const locks = (page: Page) => track(page).getByRole('img', { name: 'plage protégée' });
const overlaps = (page: Page) => track(page).getByRole('img', { name: 'chevauchement avec une autre plage' });
const toast = (page: Page, text: string) => page.locator('[data-sonner-toast]').filter({ hasText: text });

async function openHours(page: Page, bridge: Bridge) {
  await openApp(page, bridge, '/reglages/horaires');
  await expect(profilSelect(page)).toBeVisible();
}

async function fillSlot(form: Locator, values: { nom?: string; debut?: string; fin?: string }) {
  if (values.nom !== undefined) await form.getByLabel('nom de la plage').fill(values.nom);
  if (values.debut !== undefined) await form.getByLabel('heure de début').fill(values.debut);
  if (values.fin !== undefined) await form.getByLabel('heure de fin').fill(values.fin);
}

test('the first opening builds "semaine standard" and shows it selected with eight slots, three locked', async ({ page, bridge }) => {
  await openApp(page, bridge, '/reglages/profil');
  await expect(page.getByRole('heading', { name: 'identité' })).toBeVisible();
  // No profile at all (as after a reset of the profile data): opening the section builds it.
  await sql(bridge, 'DELETE FROM profils_journee');
  await sql(bridge, "INSERT INTO profil_am (id, heure_accueil, heure_dernier_depart) VALUES (1, '08:00', '')");
  await page.getByRole('link', { name: 'mes horaires', exact: true }).click();

  await expect(profilSelect(page)).toHaveText('semaine standard (par défaut)');
  await expect(track(page).getByRole('button')).toHaveCount(8);
  await expect(locks(page)).toHaveCount(3);
  for (const name of ['repas', 'sieste', 'goûter']) await expect(slot(page, name).getByRole('img', { name: 'plage protégée' })).toBeVisible();
  await expect(slot(page, 'accueil échelonné')).toContainText('8h00 — 9h00');
  // A blank stored hour gives the usual last departure.
  await expect(slot(page, 'jeu libre puis départs échelonnés')).toContainText('16h30 — 18h30');
  await expect(overlaps(page)).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'supprimer ce profil' })).toBeDisabled();

  // The colour legend opens on demand.
  await expect(page.getByText('violet — la sieste')).toBeHidden();
  await page.getByText('que veulent dire les couleurs ?').click();
  await expect(page.getByText('violet — la sieste')).toBeVisible();
});

test('a slot is added, edited and deleted; each refusal keeps the form open', async ({ page, bridge }) => {
  await openHours(page, bridge);
  await page.getByRole('button', { name: 'ajouter une plage' }).click();
  const form = page.getByRole('dialog', { name: 'ajouter une plage' });
  await expect(form.getByLabel('nom de la plage')).toBeFocused();
  await expect(form.getByLabel('heure de début')).toHaveValue('9h00');
  await expect(form.getByLabel('heure de fin')).toHaveValue('10h00');
  const add = form.getByRole('button', { name: 'ajouter', exact: true });

  const refusals: [Parameters<typeof fillSlot>[1], string][] = [
    [{ nom: '   ' }, 'il manque un nom pour cette plage.'],
    [{ nom: 'comptine', debut: '14:00', fin: '14:00' }, "l'heure de fin doit être après l'heure de début."],
    [{ fin: '14:04' }, 'une plage doit durer au moins 5 minutes.'],
    [{ debut: '', fin: '14:30' }, "indiquez l'heure de début et l'heure de fin."],
    [{ debut: '14:00', fin: '' }, "indiquez l'heure de début et l'heure de fin."],
  ];
  for (const [values, message] of refusals) {
    await fillSlot(form, values);
    // One toast per outcome: the one still up from the same refusal is let go first, so that a
    // toast showing again tells this click's refusal.
    await expect(toast(page, message)).toHaveCount(0);
    await add.click();
    await expect(toast(page, message)).toHaveCount(1);
    await expect(form).toBeVisible();
  }
  expect(await sql(bridge, "SELECT id FROM plages WHERE nom = 'comptine'")).toEqual([]);

  // Five minutes is enough; the content field shows for a ritual only, and is kept.
  await fillSlot(form, { fin: '14:05' });
  await expect(form.getByLabel('contenu')).toHaveCount(0);
  await form.getByRole('combobox', { name: 'type' }).click();
  await page.getByRole('option', { name: 'rituel' }).click();
  await form.getByLabel('contenu').fill(' Une souris verte ');
  await add.click();
  await expect(toast(page, 'plage ajoutée.')).toBeVisible();
  await expect(form).toBeHidden();
  // A five-minute slot gets the smallest block, drawn on one line.
  await expect(slot(page, 'comptine')).toHaveAttribute('data-compact', 'true');
  expect(await sql(bridge, "SELECT type, heure_debut, heure_fin, contenu, est_protegee FROM plages WHERE nom = 'comptine'")).toEqual([
    { type: 'rituel', heure_debut: '14:00', heure_fin: '14:05', contenu: 'Une souris verte', est_protegee: 0 },
  ]);

  await slot(page, 'comptine').click();
  const edit = page.getByRole('dialog', { name: 'modifier la plage' });
  await expect(edit.getByLabel('contenu')).toHaveValue('Une souris verte');
  await fillSlot(edit, { nom: 'comptine du goûter', debut: '15:00', fin: '15:20' });
  await edit.getByRole('checkbox', { name: 'plage protégée' }).check();
  await edit.getByRole('button', { name: 'enregistrer' }).click();
  await expect(toast(page, 'plage modifiée.')).toBeVisible();
  await expect(slot(page, 'comptine du goûter')).toContainText('15h00–15h20');
  await expect(locks(page)).toHaveCount(4);

  await slot(page, 'comptine du goûter').click();
  await page.getByRole('dialog', { name: 'modifier la plage' }).getByRole('button', { name: 'supprimer' }).click();
  await expect(toast(page, 'plage supprimée.')).toBeVisible();
  await expect(slot(page, 'comptine du goûter')).toHaveCount(0);
  expect(await sql(bridge, "SELECT id FROM plages WHERE nom LIKE 'comptine%'")).toEqual([]);
});

test('overlapping slots are marked on both and still saved; slots that touch are not', async ({ page, bridge }) => {
  await openHours(page, bridge);
  await page.getByRole('button', { name: 'ajouter une plage' }).click();
  const form = page.getByRole('dialog', { name: 'ajouter une plage' });
  // Against "activité du matin", 09:30 to 10:30.
  await fillSlot(form, { nom: 'bricolage', debut: '10:00', fin: '11:00' });
  await form.getByRole('button', { name: 'ajouter', exact: true }).click();
  await expect(toast(page, 'plage ajoutée.')).toBeVisible();
  expect(await sql(bridge, "SELECT heure_debut FROM plages WHERE nom = 'bricolage'")).toEqual([{ heure_debut: '10:00' }]);
  // It also overlaps "sortie / jeu libre extérieur", 10:30 to 11:30.
  await expect(overlaps(page)).toHaveCount(3);
  for (const name of ['bricolage', 'activité du matin', 'sortie / jeu libre extérieur']) {
    await expect(slot(page, name).getByRole('img', { name: 'chevauchement avec une autre plage' })).toBeVisible();
  }

  // Covered by the two slots it overlaps, the block is still reached from the keyboard.
  await slot(page, 'bricolage').focus();
  await page.keyboard.press('Enter');
  const edit = page.getByRole('dialog', { name: 'modifier la plage' });
  await fillSlot(edit, { debut: '11:30', fin: '11:45' });
  await edit.getByRole('button', { name: 'enregistrer' }).click();
  await expect(toast(page, 'plage modifiée.')).toBeVisible();
  await expect(overlaps(page)).toHaveCount(0);
});

test('a new profile copies the active one and is selected; deleting the default selects the other', async ({ page, bridge }) => {
  await openHours(page, bridge);
  await page.getByRole('button', { name: 'nouveau profil' }).click();
  const dialog = page.getByRole('dialog', { name: 'nouveau profil' });
  const create = dialog.getByRole('button', { name: 'créer' });
  await expect(create).toBeDisabled();
  await dialog.getByLabel('nom du profil').fill('  mercredi  ');
  await dialog.getByLabel('nom du profil').press('Enter');
  await expect(toast(page, 'nouveau profil créé.')).toBeVisible();
  await expect(dialog).toBeHidden();
  await expect(profilSelect(page)).toHaveText('mercredi');
  await expect(track(page).getByRole('button')).toHaveCount(8);
  await expect(locks(page)).toHaveCount(3);
  expect(await sql(bridge, 'SELECT nom, is_default, (SELECT count(*) FROM plages WHERE profil_id = p.id) AS n FROM profils_journee p ORDER BY id')).toEqual([
    { nom: 'semaine standard', is_default: 1, n: 8 },
    { nom: 'mercredi', is_default: 0, n: 8 },
  ]);

  await page.getByRole('button', { name: 'renommer' }).click();
  const rename = page.getByRole('dialog', { name: 'renommer le profil' });
  await expect(rename.getByLabel('nom du profil')).toHaveValue('mercredi');
  await rename.getByLabel('nom du profil').fill('mercredi avec les grands');
  await rename.getByRole('button', { name: 'renommer' }).click();
  await expect(toast(page, 'profil renommé.')).toBeVisible();
  await expect(profilSelect(page)).toHaveText('mercredi avec les grands');

  // Back to the default one, and delete it.
  await profilSelect(page).click();
  await page.getByRole('option', { name: 'semaine standard (par défaut)' }).click();
  await expect(profilSelect(page)).toHaveText('semaine standard (par défaut)');
  await page.getByRole('button', { name: 'supprimer ce profil' }).click();
  const confirm = page.getByRole('dialog', { name: 'supprimer "semaine standard" ?' });
  await confirm.getByRole('button', { name: 'oui, supprimer' }).click();
  await expect(toast(page, 'profil supprimé.')).toBeVisible();
  await expect(profilSelect(page)).toHaveText('mercredi avec les grands');
  await expect(page.getByRole('button', { name: 'supprimer ce profil' })).toBeDisabled();
  expect(await sql(bridge, 'SELECT nom, is_default FROM profils_journee')).toEqual([{ nom: 'mercredi avec les grands', is_default: 0 }]);
  expect(await sql(bridge, 'SELECT count(*) AS n FROM plages')).toEqual([{ n: 8 }]);
});
