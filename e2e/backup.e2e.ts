// Backup, restore and the data reset through the settings pages, with scripted file dialogs.
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, freshHome, openApp, sql, startBridge, test, type Bridge } from './bridge';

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

/**
 * Every text the page's status lines and toasts showed, kept as they change. The record is kept
 * in the tab's session storage, so it can still be read once a restore has reloaded the page.
 */
async function recordStatusLines(page: Page) {
  await page.evaluate(() => {
    const seen: string[] = [];
    sessionStorage.setItem('e2e-status-lines', '[]');
    new MutationObserver(() => {
      for (const el of document.querySelectorAll('[role="status"], [data-sonner-toast] [data-title]')) {
        const text = el.textContent ?? '';
        if (text && seen[seen.length - 1] !== text) seen.push(text);
      }
      sessionStorage.setItem('e2e-status-lines', JSON.stringify(seen));
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}
const statusLines = (page: Page): Promise<string[]> =>
  page.evaluate(() => JSON.parse(sessionStorage.getItem('e2e-status-lines') ?? '[]'));

test('a backup is exported and restored, showing its progress', async ({ page }) => {
  // The backup waits after its first photo until the page has shown how far it has gone.
  const home = freshHome();
  const release = join(home, 'release-backup');
  const bridge = await startBridge(home, { MIRABOU_TEST_BACKUP_HOLD: `1:${release}` });
  try {
    await backupAndRestore(page, bridge, release);
  } finally {
    await bridge.stop();
  }
});

async function backupAndRestore(page: Page, bridge: Bridge, release: string) {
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
  await expect(page.getByRole('status').filter({ hasText: /^photos \d+ \/ 150$/ })).toBeVisible();
  writeFileSync(release, '');
  await expect(page.getByText('sauvegarde enregistrée. conservez-la en lieu sûr.')).toBeVisible();
  await expect(page.locator('[data-sonner-toast]')).toHaveCount(1);
  expect(await statusLines(page)).toContain('copie de la base de données…');

  await setChildren(bridge, 'Zoé');
  await scriptDialog(bridge, { open: archive });
  await page.getByRole('button', { name: 'restaurer depuis un fichier' }).click();
  await recordStatusLines(page);
  // The page reloads a moment after its success is told, which a busy machine can make shorter
  // than a look at the screen: what it told is read from the record, once it has reloaded.
  const reloaded = page.waitForEvent('load');
  await page.getByRole('button', { name: 'oui, restaurer' }).click();
  await reloaded;
  const told = await statusLines(page);
  expect(told).toContain('lecture de la sauvegarde…');
  expect(told).toContain('restauration réussie. rechargement en cours…');
  await page.goto(`${bridge.url}/enfants`);
  await expect(page.getByText('Léa')).toBeVisible();
  await expect(page.getByText('Zoé')).toHaveCount(0);
}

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

test("a backup that fails says why in the interface's language, the host's own words in the console only", async ({ page, bridge }) => {
  const logged: string[] = [];
  page.on('console', (m) => logged.push(m.text()));
  await openApp(page, bridge, '/reglages/sauvegarde');
  // No answer scripted for the save dialog: the host fails it with its own technical text.
  await page.getByRole('button', { name: 'sauvegarder mes données' }).click();
  await expect(page.getByText("la sauvegarde a échoué : la fenêtre de choix du fichier n'a pas pu s'ouvrir")).toBeVisible();
  await expect(page.getByText(/no scripted answer/)).toHaveCount(0);
  expect(logged.some((line) => line.includes('[SauvegardeSection] export failed:') && line.includes('no scripted answer'))).toBe(true);
});

test('erasing the children says what stays and where, and removes it when asked', async ({ page, bridge }) => {
  await setChildren(bridge, 'Léa');
  const local = join(bridge.home, 'data', 'fr.mirabou.desktop');
  const report = join(local, 'exports', '1-Lea', 'compte-rendu-jour-2026-05-01.pdf');
  const plan = join(local, 'exports', 'plannings', 'planning-2026-05-01.pdf');
  const oldCopy = join(local, 'backups', 'mirabou-backup-20260101-0800.db');
  const notACopy = join(local, 'backups', 'notes.txt');
  for (const file of [report, plan, oldCopy, notACopy]) {
    mkdirSync(join(file, '..'), { recursive: true });
    writeFileSync(file, 'x');
  }
  await openApp(page, bridge, '/reglages/reinitialiser');
  await page.getByRole('button', { name: 'choisir ce que je veux effacer…' }).click();
  await page.getByLabel('tout effacer').check();
  await page.getByRole('button', { name: 'effacer la sélection' }).click();
  const confirm = page.getByRole('dialog', { name: 'êtes-vous sûre de vouloir effacer ?' });
  await expect(confirm).toContainText('restent sur cet ordinateur, avec les fiches effacées :');
  await expect(confirm).toContainText("les comptes-rendus PDF des enfants (1), dans le dossier d'enregistrement :");
  await expect(confirm).toContainText(join(local, 'exports'));
  // Today's copy, made when the page loaded, and the older one.
  await expect(confirm).toContainText('les copies quotidiennes de vos données (2), qui contiennent encore les fiches effacées, dans :');
  await expect(confirm).toContainText(join(local, 'backups'));
  await confirm.getByLabel('supprimer aussi ces comptes-rendus PDF').check();
  await confirm.getByLabel('supprimer aussi ces copies quotidiennes').check();
  await recordStatusLines(page);
  const reloaded = page.waitForEvent('load');
  await confirm.getByRole('button', { name: 'oui, effacer' }).click();
  await reloaded;
  expect(await statusLines(page)).toContain('réinitialisation effectuée. la fenêtre va se recharger.');
  expect([report, oldCopy].filter(existsSync)).toEqual([]);
  // Only the program's report PDFs and daily copies go: the rest of both folders stays.
  expect([plan, notACopy].filter(existsSync)).toEqual([plan, notACopy]);
  // The reloaded page takes a fresh copy, of the erased data.
  await expect
    .poll(() => readdirSync(join(local, 'backups')).filter((n) => n.startsWith('mirabou-backup-') && n.endsWith('.db')).length)
    .toBe(1);
});

test('report PDFs in a folder she chose are named but never removed', async ({ page, bridge }) => {
  await setChildren(bridge, 'Léa');
  const chosen = join(bridge.home, 'Documents', 'carnets');
  const report = join(chosen, '1-Lea', 'compte-rendu-jour-2026-05-01.pdf');
  mkdirSync(join(report, '..'), { recursive: true });
  writeFileSync(report, 'x');
  await sql(bridge, "INSERT INTO settings (key, value) VALUES ('output.root_directory', $1)", [chosen]);
  await openApp(page, bridge, '/reglages/reinitialiser');
  await page.getByRole('button', { name: 'choisir ce que je veux effacer…' }).click();
  await page.getByLabel('les enfants').check();
  await page.getByRole('button', { name: 'effacer la sélection' }).click();
  const confirm = page.getByRole('dialog', { name: 'êtes-vous sûre de vouloir effacer ?' });
  await expect(confirm).toContainText(chosen);
  await expect(confirm).toContainText("ce dossier est celui que vous avez choisi : le programme n'y supprime rien.");
  await expect(confirm.getByLabel('supprimer aussi ces comptes-rendus PDF')).toHaveCount(0);
  const reloaded = page.waitForEvent('load');
  await confirm.getByRole('button', { name: 'oui, effacer' }).click();
  await reloaded;
  expect(existsSync(report)).toBe(true);
});

async function eraseFromPicker(page: Page, labels: string[]) {
  await page.getByRole('button', { name: 'choisir ce que je veux effacer…' }).click();
  for (const label of labels) await page.getByLabel(label).check();
  await page.getByRole('button', { name: 'effacer la sélection' }).click();
  await recordStatusLines(page);
  const reloaded = page.waitForEvent('load');
  await page.getByRole('button', { name: 'oui, effacer' }).click();
  await reloaded;
  expect(await statusLines(page)).toContain('réinitialisation effectuée. la fenêtre va se recharger.');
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
