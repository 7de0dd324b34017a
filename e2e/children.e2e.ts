// The children screens end to end: the two-step form with a picked photo, editing in place,
// archive, reactivation and deletion, a synced child with a hostile photo path, and the camera.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { buildHarness } from './harness/build.mjs';
import { expect, openApp, sql, test, type Bridge } from './bridge';

const localDir = (bridge: Bridge) => join(bridge.home, 'data', 'fr.mirabou.desktop');

async function child(bridge: Bridge, prenom: string) {
  const [row] = await sql(bridge, 'SELECT * FROM enfants WHERE prenom = $1', [prenom]);
  return row;
}

/** Inserts a child the way another device's change would arrive: straight into the table. */
async function insertChild(bridge: Bridge, columns: Record<string, unknown>) {
  const all = { jours_presence_json: '["lundi"]', date_creation: '2026-01-01T08:00:00.000Z', ...columns };
  const names = Object.keys(all);
  await sql(bridge, `INSERT INTO enfants (${names.join(', ')}) VALUES (${names.map((_, i) => `$${i + 1}`).join(', ')})`, Object.values(all));
}

/** A 1600 × 1201 PNG, transparent but for a red square in its middle, drawn by the browser. */
async function transparentPng(page: Page): Promise<Buffer> {
  const base64 = await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 1600;
    canvas.height = 1201;
    const context = canvas.getContext('2d')!;
    context.fillStyle = '#ff0000';
    context.fillRect(600, 400, 400, 400);
    return canvas.toDataURL('image/png').split(',')[1];
  });
  return Buffer.from(base64, 'base64');
}

/** Size and corner colour of a stored picture, decoded by the page through the photo route. */
async function storedPicture(page: Page, file: string) {
  return page.evaluate(async (path) => {
    const response = await fetch(`/asset/${encodeURIComponent(path)}`);
    const blob = await response.blob();
    const bitmap = await createImageBitmap(blob);
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d')!;
    context.drawImage(bitmap, 0, 0);
    const corner = Array.from(context.getImageData(2, 2, 1, 1).data);
    const middle = Array.from(context.getImageData(400, 300, 1, 1).data);
    return { type: blob.type, width: bitmap.width, height: bitmap.height, corner, middle };
  }, file);
}

const STORED_PHOTO = /^photos\/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.jpg$/;

test('a child is added in two steps with a picked photo, stored at 800 × 601 on white', async ({ page, bridge }) => {
  await openApp(page, bridge, '/enfants');
  await expect(page.getByText('aucun enfant accueilli pour le moment')).toBeVisible();
  await expect(page.getByText("vous n'avez pas encore ajouté d'enfant.", { exact: false })).toBeVisible();

  await page.getByRole('button', { name: 'ajouter un enfant' }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByRole('heading', { level: 2 })).toHaveText('ajouter un enfant (étape 1 sur 2)');
  await expect(dialog.getByLabel('prénom')).toBeFocused();

  // Enter without a first name stays on step 1; saving without one sends the user back there.
  await dialog.getByLabel('prénom').press('Enter');
  await expect(dialog.getByRole('heading', { level: 2 })).toHaveText('ajouter un enfant (étape 1 sur 2)');
  await dialog.getByRole('button', { name: 'suivant →' }).click();
  await dialog.getByRole('button', { name: 'enregistrer' }).click();
  await expect(page.getByText("il manque encore le prénom de l'enfant.")).toBeVisible();
  await expect(dialog.getByRole('heading', { level: 2 })).toHaveText('ajouter un enfant (étape 1 sur 2)');

  await dialog.getByLabel('prénom').fill('  Léa ');
  await dialog.getByLabel('date de naissance').fill('2024-09-14');
  await dialog.getByRole('button', { name: 'fille' }).click();
  await expect(dialog.getByRole('button', { name: 'fille' })).toHaveAttribute('aria-pressed', 'true');
  await dialog.locator('input[type=file]').setInputFiles({ name: 'lea.png', mimeType: 'image/png', buffer: await transparentPng(page) });
  await expect(dialog.getByRole('img', { name: 'aperçu de la photo' })).toBeVisible();
  await expect(dialog.getByText('changer la photo')).toBeVisible();

  // Enter moves on once the first name is there, as the button does.
  await dialog.getByLabel('date de naissance').press('Enter');
  await expect(dialog.getByRole('heading', { level: 2 })).toHaveText('ajouter un enfant (étape 2 sur 2)');
  // Monday to Friday by default; Wednesday afternoon off leaves Wednesday morning.
  await expect(dialog.getByRole('button', { name: 'vendredi après-midi' })).toHaveAttribute('aria-pressed', 'true');
  await expect(dialog.getByRole('button', { name: 'samedi matin' })).toHaveAttribute('aria-pressed', 'false');
  await dialog.getByRole('button', { name: 'mercredi après-midi' }).click();
  await dialog.getByLabel('allergies').fill('arachide ');
  await dialog.getByLabel('email').first().fill('maman@exemple.fr');
  await dialog.getByRole('button', { name: 'enregistrer' }).click();

  await expect(page.getByText('bienvenue à Léa !')).toBeVisible();
  await expect(dialog).toBeHidden();
  await expect(page.getByText('1 enfant(s) accueilli(s)')).toBeVisible();
  const card = page.getByRole('button', { name: 'voir la fiche de Léa' });
  await expect(card.getByRole('img', { name: 'photo de Léa' })).toBeVisible();
  await expect(card.getByRole('img', { name: 'mercredi : le matin' })).toBeVisible();
  await expect(card.getByRole('img', { name: "samedi : pas d'accueil" })).toBeVisible();

  const row = await child(bridge, 'Léa');
  expect(row).toMatchObject({
    genre: 'fille',
    date_naissance: '2024-09-14',
    allergies: 'arachide',
    parent1_email: 'maman@exemple.fr',
    jours_presence_json: '["lundi","mardi","mercredi","jeudi","vendredi"]',
    demi_journees_json: '{"mercredi":{"matin":true,"aprem":false}}',
  });
  expect(row.photo_path).toMatch(STORED_PHOTO);
  const picture = await storedPicture(page, join(localDir(bridge), row.photo_path as string));
  expect(picture).toMatchObject({ type: 'image/jpeg', width: 800, height: 601 });
  // Transparent pixels came out white, not black; the square kept its colour.
  for (const channel of picture.corner.slice(0, 3)) expect(channel).toBeGreaterThan(245);
  expect(picture.middle[0]).toBeGreaterThan(200);
  expect(picture.middle[1]).toBeLessThan(60);
});

test('the birth date is picked from the calendar by the keyboard; Escape closes the calendar only', async ({ page, bridge }) => {
  await openApp(page, bridge, '/enfants');
  await page.getByRole('button', { name: 'ajouter un enfant' }).click();
  const form = page.getByRole('dialog', { name: /ajouter un enfant/ });
  await form.getByLabel('prénom').fill('Tom');
  await form.getByLabel('date de naissance').fill('14/09/2024');

  const open = form.getByRole('button', { name: 'choisir dans le calendrier' });
  const calendar = page.getByRole('dialog', { name: 'choisir une date' });
  await open.click();
  await expect(calendar.getByRole('heading', { name: 'septembre 2024' })).toBeVisible();
  await expect(calendar.getByRole('columnheader').first()).toHaveAttribute('abbr', 'lundi');
  await expect(calendar.getByRole('button', { name: 'samedi 14 septembre 2024' })).toBeFocused();
  // On a loaded machine the calendar can show, its day focused, a moment before it hears Escape:
  // pressed again while it stays open, never once it is closing (the form behind would hear it).
  const stillOpen = calendar.and(page.locator('[data-state="open"]'));
  await expect(async () => {
    if ((await stillOpen.count()) > 0) await page.keyboard.press('Escape');
    await expect(calendar).toBeHidden({ timeout: 2000 });
  }).toPass();
  await expect(form).toBeVisible();

  await open.click();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('PageUp');
  await expect(calendar.getByRole('button', { name: 'jeudi 15 août 2024' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(calendar).toBeHidden();
  await expect(form.getByLabel('date de naissance')).toHaveValue('15/08/2024');
  await form.getByRole('button', { name: 'suivant →' }).click();
  await form.getByRole('button', { name: 'enregistrer' }).click();
  await expect(form).toBeHidden();
  expect(await child(bridge, 'Tom')).toMatchObject({ date_naissance: '2024-08-15' });
});

test('the detail page edits in place, changes the photo and calls or writes to a parent', async ({ page, bridge }) => {
  await insertChild(bridge, { prenom: 'Noé', nom: 'Martin', date_naissance: '2023-01-15', heure_arrivee: '08:00' });
  const { id } = await child(bridge, 'Noé');
  await openApp(page, bridge, `/enfants/${id}`);
  await expect(page.getByRole('heading', { level: 1, name: 'Noé Martin' })).toBeVisible();
  await expect(page.getByText('présent le lundi', { exact: true })).toBeVisible();

  // Emptying the arrival time stores NULL once; the same value again commits nothing.
  const arrival = page.getByLabel("heure d'arrivée habituelle");
  await arrival.fill('');
  await arrival.blur();
  await expect.poll(async () => (await child(bridge, 'Noé')).heure_arrivee).toBeNull();

  const nap = page.getByLabel('durée de sieste (minutes)');
  await nap.fill('45');
  await nap.blur();
  await expect.poll(async () => (await child(bridge, 'Noé')).duree_sieste).toBe(45);
  await nap.fill('');
  await nap.blur();
  await expect.poll(async () => (await child(bridge, 'Noé')).duree_sieste).toBeNull();

  await page.getByRole('button', { name: 'mardi matin' }).click();
  await expect(page.getByText('présent lundi et mardi (matin)')).toBeVisible();
  expect((await child(bridge, 'Noé')).demi_journees_json).toBe('{"mardi":{"matin":true,"aprem":false}}');

  await page.getByRole('button', { name: 'autorisations parentales' }).click();
  await page.getByLabel('sortie hors du domicile').check();
  await expect.poll(async () => (await child(bridge, 'Noé')).autorisation_sortie).toBe(1);

  // The write button follows the stored address, not the one being typed.
  await page.getByRole('button', { name: 'coordonnées des parents' }).click();
  const email = page.getByLabel('email').first();
  await email.fill('papa@exemple.fr');
  await expect(page.getByRole('button', { name: 'écrire' })).toHaveCount(0);
  await page.getByLabel('téléphone').first().fill('06 12 34 56 78');
  await expect.poll(async () => (await child(bridge, 'Noé')).parent1_email).toBe('papa@exemple.fr');
  await page.getByLabel('téléphone').first().blur();
  await page.getByRole('button', { name: 'écrire' }).click();
  await page.getByRole('button', { name: 'appeler' }).click();
  const opened = async () =>
    (await (await fetch(`${bridge.url}/__bridge/test/opened`, { headers: { 'X-Bridge-Token': bridge.token } })).json()).map(
      (c: { target: string }) => c.target,
    );
  await expect.poll(opened).toEqual(['mailto:papa@exemple.fr', 'tel:0612345678']);

  // A new photo from the header replaces the old file.
  await page.getByTestId('enfant-photo-input').setInputFiles({ name: 'a.png', mimeType: 'image/png', buffer: await transparentPng(page) });
  await expect(page.getByText('photo mise à jour.')).toBeVisible();
  const first = (await child(bridge, 'Noé')).photo_path as string;
  expect(first).toMatch(STORED_PHOTO);
  await page.getByTestId('enfant-photo-input').setInputFiles({ name: 'b.png', mimeType: 'image/png', buffer: await transparentPng(page) });
  await expect.poll(async () => (await child(bridge, 'Noé')).photo_path).not.toBe(first);
  // The old file goes once the record points at the new one.
  await expect.poll(() => existsSync(join(localDir(bridge), first))).toBe(false);
  await expect(page.getByRole('img', { name: 'photo de Noé' })).toBeVisible();

  // The form edits the same record; leaving the photo alone keeps its file.
  const photo = (await child(bridge, 'Noé')).photo_path as string;
  await page.getByRole('button', { name: 'modifier les infos' }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByRole('heading', { level: 2 })).toHaveText('modifier Noé (étape 1 sur 2)');
  await dialog.getByRole('button', { name: 'non précisé' }).click();
  await dialog.getByRole('button', { name: 'suivant →' }).click();
  await dialog.getByRole('button', { name: 'enregistrer' }).click();
  await expect(page.getByText('Noé a bien été modifié.')).toBeVisible();
  expect(await child(bridge, 'Noé')).toMatchObject({ genre: null, photo_path: photo, parent1_email: 'papa@exemple.fr' });
  expect(existsSync(join(localDir(bridge), photo))).toBe(true);
});

test('a child is archived, reactivated, archived again and deleted with its history', async ({ page, bridge }) => {
  await insertChild(bridge, { prenom: 'Zoé' });
  await insertChild(bridge, { prenom: 'Tom' });
  const { id } = await child(bridge, 'Zoé');
  await sql(bridge, "INSERT INTO comptes_rendus_jour (enfant_id, date, created_at, updated_at) VALUES ($1, '2026-01-05', 'x', 'x')", [id]);

  await openApp(page, bridge, '/enfants');
  await expect(page.getByText('2 enfant(s) accueilli(s)')).toBeVisible();
  await expect(page.getByRole('button', { name: /^archives/ })).toHaveCount(0);
  await page.getByRole('button', { name: 'voir la fiche de Zoé' }).getByRole('button', { name: 'voir la fiche' }).click();
  await expect(page).toHaveURL(new RegExp(`/enfants/${id}$`));

  await page.getByRole('button', { name: 'archiver Zoé' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'oui, archiver' }).click();
  await expect(page.getByText('Zoé a été archivé.')).toBeVisible();
  await expect(page).toHaveURL(/\/enfants$/);
  await expect(page.getByText('1 enfant(s) accueilli(s)')).toBeVisible();

  await page.getByRole('button', { name: 'archives (1)' }).click();
  const today = new Date().toLocaleDateString('fr-FR', { day: 'numeric', month: 'long', year: 'numeric' });
  await expect(page.getByText(` · départ le ${today}`, { exact: false })).toBeVisible();
  await page.getByRole('button', { name: 'réactiver' }).click();
  await expect(page.getByRole('dialog').getByRole('heading')).toHaveText('réactiver Zoé ?');
  await page.getByRole('dialog').getByRole('button', { name: 'oui, réactiver' }).click();
  await expect(page.getByText('Zoé est à nouveau dans la liste.')).toBeVisible();
  await expect(page.getByText('2 enfant(s) accueilli(s)')).toBeVisible();
  await expect(page.getByRole('button', { name: /^archives/ })).toHaveCount(0);

  // Archived children can still be opened.
  await sql(bridge, "UPDATE enfants SET est_archive = 1, date_archivage = '2026-02-01T09:00:00.000Z' WHERE id = $1", [id]);
  await page.goto(`${bridge.url}/enfants/${id}`);
  await expect(page.getByRole('heading', { level: 1, name: 'Zoé' })).toBeVisible();

  await page.goto(`${bridge.url}/enfants`);
  await page.getByRole('button', { name: 'archives (1)' }).click();
  await page.getByRole('button', { name: 'supprimer' }).click();
  await expect(page.getByRole('dialog').getByRole('heading')).toHaveText('supprimer définitivement Zoé ?');
  await page.getByRole('dialog').getByRole('button', { name: 'supprimer définitivement' }).click();
  await expect(page.getByText('Zoé a été supprimé.')).toBeVisible();
  await expect(page.getByRole('button', { name: /^archives/ })).toHaveCount(0);
  expect(await sql(bridge, 'SELECT id FROM comptes_rendus_jour WHERE enfant_id = $1', [id])).toEqual([]);

  await page.goto(`${bridge.url}/enfants/${id}`);
  await expect(page.getByText("cet enfant n'existe pas (ou plus).")).toBeVisible();
  await page.getByRole('link', { name: 'retour à la liste' }).click();
  await expect(page).toHaveURL(/\/enfants$/);
});

test('an address whose id is not made of digits names no child', async ({ page, bridge }) => {
  await insertChild(bridge, { prenom: 'Ana' });
  for (const path of ['/enfants/abc', '/enfants/1abc', '/enfants/-1', '/enfants/1.0']) {
    await openApp(page, bridge, path);
    await expect(page.getByText("cet enfant n'existe pas (ou plus).")).toBeVisible();
  }
});

test('a synced child whose photo path leaves the photos folder shows its initial; nothing is read or deleted', async ({
  page,
  bridge,
}) => {
  await openApp(page, bridge, '/enfants');
  const database = join(bridge.home, 'config', 'fr.mirabou.desktop', 'mirabou.db');
  const size = statSync(database).size;
  await insertChild(bridge, { prenom: 'Inès', photo_path: 'photos/../mirabou.db' });
  await insertChild(bridge, { prenom: 'Paul', photo_path: 'data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==' });
  const routes: string[] = [];
  page.on('request', (r) => {
    if (r.url().includes('/asset/')) routes.push(r.url());
  });
  await page.reload();

  const card = page.getByRole('button', { name: 'voir la fiche de Inès' });
  await expect(card.getByRole('img', { name: 'avatar de Inès' })).toHaveText('I');
  await expect(page.getByRole('button', { name: 'voir la fiche de Paul' }).getByRole('img', { name: 'avatar de Paul' })).toHaveText('P');

  // Replacing that photo must not remove the file its path points at.
  await card.click();
  await page.getByTestId('enfant-photo-input').setInputFiles({ name: 'a.png', mimeType: 'image/png', buffer: await transparentPng(page) });
  await expect(page.getByText('photo mise à jour.')).toBeVisible();
  expect(existsSync(database)).toBe(true);
  expect(statSync(database).size).toBeGreaterThanOrEqual(size);
  expect(routes.filter((u) => u.includes('mirabou.db'))).toEqual([]);
  expect(readFileSync(database).subarray(0, 15).toString()).toBe('SQLite format 3');
});

test.describe('in English', () => {
  test.use({ locale: 'en-GB' });

  test('the archive date and the presence sentence follow the interface language', async ({ page, bridge }) => {
    await insertChild(bridge, {
      prenom: 'Sam',
      jours_presence_json: '["mardi","mercredi","jeudi"]',
      est_archive: 1,
      date_archivage: '2025-03-12T10:00:00.000Z',
    });
    await openApp(page, bridge, '/enfants');
    await page.getByRole('button', { name: /\(1\)$/ }).click();
    await expect(page.getByText('12 March 2025', { exact: false })).toBeVisible();
    const { id } = await child(bridge, 'Sam');
    await page.goto(`${bridge.url}/enfants/${id}`);
    await expect(page.getByText('present from tuesday to thursday')).toBeVisible();
  });
});

test.describe('camera', () => {
  let harness = '';
  test.beforeAll(async () => {
    harness = await buildHarness('camera');
  });

  test('takes one JPEG frame from the fake camera and lets the camera go', async ({ page, bridge }) => {
    await openApp(page, bridge);
    await page.evaluate(harness);
    const dialog = page.getByRole('dialog', { name: 'prendre une photo' });
    await expect(dialog).toBeVisible();
    const capture = dialog.getByRole('button', { name: 'prendre la photo' });
    await expect(capture).toBeEnabled();
    const constraints = await page.evaluate(() => {
      const [track] = window.__cameraHarness!.streams[0].getTracks();
      return { kind: track.kind, count: window.__cameraHarness!.streams[0].getTracks().length };
    });
    expect(constraints).toEqual({ kind: 'video', count: 1 });

    await capture.click();
    await expect(dialog).toBeHidden();
    await expect.poll(() => page.evaluate(() => window.__cameraHarness!.captures.length)).toBeGreaterThan(0);
    const captures = await page.evaluate(() => window.__cameraHarness!.captures);
    expect(captures).toHaveLength(1);
    expect(captures[0].name).toMatch(/^webcam-\d{13}\.jpg$/);
    expect(captures[0]).toMatchObject({ type: 'image/jpeg', width: 640, height: 480 });
    const states = await page.evaluate(() => window.__cameraHarness!.streams.flatMap((s) => s.getTracks().map((t) => t.readyState)));
    expect(states).toEqual(['ended']);
  });

  test('shows the access error when the camera is refused', async ({ page, bridge }) => {
    await openApp(page, bridge);
    await page.evaluate(() => {
      navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('denied', 'NotAllowedError'));
    });
    await page.evaluate(harness);
    const dialog = page.getByRole('dialog', { name: 'prendre une photo' });
    await expect(dialog.getByRole('alert')).toHaveText(
      "impossible d'accéder à la caméra. vérifiez les autorisations système, ou choisissez une photo existante.",
    );
    await expect(dialog.getByRole('button', { name: 'prendre la photo' })).toBeDisabled();
    await dialog.getByRole('button', { name: 'annuler' }).click();
    await expect(dialog).toBeHidden();
  });
});
