// Backup, restore and the data reset through the settings pages, with scripted file dialogs.
import { randomBytes } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, openApp, sql, test, type Bridge } from './bridge';

const names = async (bridge: Bridge) =>
  (await sql(bridge, 'SELECT prenom FROM enfants ORDER BY id')).map((r) => r.prenom);

async function setChildren(bridge: Bridge, ...prenoms: string[]) {
  await sql(bridge, 'DELETE FROM enfants');
  for (const p of prenoms)
    await sql(bridge, "INSERT INTO enfants (prenom, jours_presence_json, date_creation) VALUES ($1, '[\"lundi\"]', '2026-01-01')", [p]);
}

async function scriptDialog(bridge: Bridge, answer: Record<string, unknown>) {
  await fetch(`${bridge.url}/__bridge/test/dialog`, {
    method: 'POST',
    headers: { 'X-Bridge-Token': bridge.token },
    body: JSON.stringify(answer),
  });
}

/** Every text the page's status lines showed, kept as they change. */
async function recordStatusLines(page: Page) {
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __seen: string[] }).__seen = seen;
    new MutationObserver(() => {
      for (const el of document.querySelectorAll('[role="status"]')) {
        const text = el.textContent ?? '';
        if (text && seen[seen.length - 1] !== text) seen.push(text);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}
const statusLines = (page: Page) => page.evaluate(() => (window as unknown as { __seen: string[] }).__seen);

test('a backup is exported and restored, showing its progress', async ({ page, bridge }) => {
  await setChildren(bridge, 'Léa');
  const photos = join(bridge.home, 'data', 'fr.mirabou.desktop', 'photos');
  mkdirSync(photos, { recursive: true });
  // Enough photos, and photos that do not compress, for the host's work to last a few progress turns.
  for (let i = 0; i < 150; i++) writeFileSync(join(photos, `${String(i).padStart(3, '0')}.jpg`), randomBytes(200_000));
  const archive = join(bridge.home, 'Documents', 'sauvegarde.zip');

  await openApp(page, bridge, '/reglages/sauvegarde');
  await recordStatusLines(page);
  await scriptDialog(bridge, { save: archive });
  await page.getByRole('button', { name: 'sauvegarder mes données' }).click();
  await expect(page.getByText('sauvegarde enregistrée. conservez-la en lieu sûr.')).toBeVisible();
  const seen = await statusLines(page);
  expect(seen).toContain('copie de la base de données…');
  expect(seen.some((line) => /^photos \d+ \/ 150$/.test(line))).toBe(true);

  await setChildren(bridge, 'Zoé');
  await scriptDialog(bridge, { open: archive });
  await page.getByRole('button', { name: 'restaurer depuis un fichier' }).click();
  await recordStatusLines(page);
  await page.getByRole('button', { name: 'oui, restaurer' }).click();
  await expect(page.getByText('restauration réussie. rechargement en cours…')).toBeVisible();
  expect(await statusLines(page)).toContain('lecture de la sauvegarde…');
  await page.waitForEvent('load');
  await page.goto(`${bridge.url}/enfants`);
  await expect(page.getByText('Léa')).toBeVisible();
  await expect(page.getByText('Zoé')).toHaveCount(0);
});

test('a file that is not a backup is refused and changes nothing', async ({ page, bridge }) => {
  await setChildren(bridge, 'Léa');
  const bad = join(bridge.home, 'Documents', 'pas-une-sauvegarde.zip');
  writeFileSync(bad, 'hello');
  await openApp(page, bridge, '/reglages/sauvegarde');
  await scriptDialog(bridge, { open: bad });
  await page.getByRole('button', { name: 'restaurer depuis un fichier' }).click();
  await page.getByRole('button', { name: 'oui, restaurer' }).click();
  await expect(
    page.getByText("la restauration a échoué : ce fichier n'est pas une sauvegarde mirabou."),
  ).toBeVisible();
  expect(await names(bridge)).toEqual(['Léa']);
});

async function eraseFromPicker(page: Page, labels: string[]) {
  await page.getByRole('button', { name: 'choisir ce que je veux effacer…' }).click();
  for (const label of labels) await page.getByLabel(label).check();
  await page.getByRole('button', { name: 'effacer la sélection' }).click();
  await page.getByRole('button', { name: 'oui, effacer' }).click();
  await expect(page.getByText('réinitialisation effectuée. la fenêtre va se recharger.')).toBeVisible();
  await page.waitForEvent('load');
}

test('erasing the children and the plannings keeps the profile', async ({ page, bridge }) => {
  await setChildren(bridge, 'Léa', 'Noé');
  await sql(bridge, "INSERT INTO profil_am (id, prenom) VALUES (1, 'Anne')");
  await sql(bridge, "INSERT INTO planning (date, profil_id, plages_json, date_generation) VALUES ('2026-03-05', 1, '[]', '2026-03-05')");
  await openApp(page, bridge, '/reglages/reinitialiser');
  await eraseFromPicker(page, ['les enfants', 'les plannings et évaluations']);
  expect(await names(bridge)).toEqual([]);
  expect(await sql(bridge, 'SELECT count(*) AS n FROM planning')).toEqual([{ n: 0 }]);
  expect(await sql(bridge, 'SELECT prenom FROM profil_am')).toEqual([{ prenom: 'Anne' }]);
  await page.goto(`${bridge.url}/enfants`);
  await expect(page.getByText('Léa')).toHaveCount(0);
});

test('erasing the profile brings the first-run wizard back at its first step', async ({ page, bridge }) => {
  await openApp(page, bridge, '/reglages/reinitialiser');
  // "tout effacer" ticks the four; unticking one unticks it.
  await page.getByRole('button', { name: 'choisir ce que je veux effacer…' }).click();
  await page.getByLabel('tout effacer').check();
  await expect(page.getByLabel('les enfants')).toBeChecked();
  await page.getByLabel('les enfants').uncheck();
  await expect(page.getByLabel('tout effacer')).not.toBeChecked();
  await page.getByRole('button', { name: 'annuler' }).click();
  await eraseFromPicker(page, ['mon profil']);
  await expect(page.getByRole('progressbar')).toHaveAccessibleName('étape 1 sur 7');
});

test('the help articles on backups and the reset lead to their pages', async ({ page, bridge }) => {
  for (const [article, link, heading] of [
    ['sauvegarder', 'sauvegarde', 'sauvegarder et restaurer'],
    ['restaurer', 'sauvegarde', 'sauvegarder et restaurer'],
    ['reinitialiser', 'réinitialiser', 'réinitialiser mes données'],
  ]) {
    await openApp(page, bridge, `/aide/${article}`);
    const related = page.getByRole('region', { name: 'aller directement à' });
    await related.getByRole('link', { name: link, exact: true }).click();
    await expect(page.getByRole('heading', { name: heading })).toBeVisible();
  }
});
