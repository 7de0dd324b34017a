// What a new childminder gets from her first plans: the children of the first-run wizard expected
// on her working days, activities every working day, built-in activities in the interface
// language of the moment, and a printed plan of her own week.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { currentPlans, expect, openApp, sql, test, type Bridge } from './bridge';

// Monday 2 March 2026, 10:00 in Paris (the tests run with that time zone).
const AUJOURDHUI = '2026-03-02';
const MAINTENANT = new Date(`${AUJOURDHUI}T10:00:00`);
// Monday to Friday of the three weeks a 15-day plan from that Monday covers.
const JOURS_OUVRES = ['02', '03', '04', '05', '06', '09', '10', '11', '12', '13', '16'].map((d) => `2026-03-${d}`);

const next = (page: Page) => page.getByRole('button', { name: 'suivant →' });

type Plages = Array<{ activite?: { activiteId: string; titre: string } }>;
const activitesDu = (plans: Array<{ date: string; plages_json: string }>, date: string) =>
  (JSON.parse(plans.find((p) => p.date === date)?.plages_json ?? '[]') as Plages).flatMap((p) => (p.activite ? [p.activite] : []));

async function addChildInWizard(page: Page, prenom: string, naissance: string): Promise<void> {
  await page.getByRole('button', { name: 'ajouter un enfant' }).click();
  const dialog = page.getByRole('dialog', { name: 'ajouter un enfant' });
  await dialog.getByLabel('prénom').fill(prenom);
  await dialog.getByLabel('date de naissance').fill(naissance);
  await dialog.getByRole('button', { name: 'ajouter' }).click();
  // On a loaded machine the closing animation can take seconds.
  await expect(dialog).toBeHidden();
}

async function planFifteenDays(page: Page): Promise<void> {
  // Through the address: the today screen's toasts may still cover the navigation.
  await page.goto(`${new URL(page.url()).origin}/planning`);
  // Today's plan is already stored, so the period is planned through the footer's button.
  await expect(page.getByTestId(`jour-${AUJOURDHUI}`)).toBeVisible({ timeout: 30_000 });
  await page.getByRole('button', { name: 'régénérer le planning' }).click();
  await page.getByRole('button', { name: 'oui, régénérer' }).click();
  await expect(page.getByText(/^planning sur 15 jours généré/)).toBeVisible({ timeout: 30_000 });
}

test('the wizard\'s three children of 6, 20 and 40 months are expected today and planned every working day', async ({ page, bridge }) => {
  // The whole first run, wizard included, on a loaded machine.
  test.slow();
  await page.clock.setFixedTime(MAINTENANT);
  await openApp(page, bridge, '/', { asIs: true });
  await page.getByRole('button', { name: "c'est parti" }).click();
  await page.getByLabel('votre prénom').fill('Sophie');
  await next(page).click();
  await expect(page.getByLabel('le matin, vous accueillez à partir de')).toHaveValue('7h30');
  await next(page).click();
  // Her week as proposed: Monday to Friday, both halves.
  await expect(page.getByRole('group', { name: 'lundi' }).getByRole('button', { name: 'matin' })).toHaveAttribute('aria-pressed', 'true');
  await next(page).click();
  await addChildInWizard(page, 'Noah', '2025-09-02');
  await addChildInWizard(page, 'Léa', '2024-07-02');
  await addChildInWizard(page, 'Tom', '2022-11-02');
  await expect(page.getByRole('listitem')).toHaveCount(3);
  await next(page).click();
  await next(page).click();
  await page.getByRole('button', { name: "aller à l'écran « aujourd'hui »" }).click();

  // Today: the three are expected, and the day made for them names each in its reports section.
  await expect(page.getByText('3 enfant(s) prévu(s)')).toBeVisible({ timeout: 30_000 });
  await page.getByRole('button', { name: 'générer mon planning du jour' }).click();
  const comptesRendus = page.locator('section').filter({ hasText: 'compte-rendu du jour' });
  await expect(comptesRendus).toBeVisible({ timeout: 30_000 });
  for (const prenom of ['Noah', 'Léa', 'Tom']) await expect(comptesRendus.getByRole('button', { name: prenom, exact: true })).toBeVisible();

  // The 15-day plan: activities on every working day, for a group whose youngest is a baby.
  await planFifteenDays(page);
  const plans = await currentPlans(bridge);
  const sansActivite = JOURS_OUVRES.filter((date) => activitesDu(plans, date).length === 0);
  expect(sansActivite).toEqual([]);
});

/** One child present Monday to Friday, her week Monday to Friday, one slot under a name of hers. */
async function seedWeek(bridge: Bridge): Promise<void> {
  await sql(
    bridge,
    'INSERT INTO enfants (prenom, date_naissance, jours_presence_json, date_creation) VALUES ($1, $2, $3, $4)',
    ['Léa', '2023-09-10', JSON.stringify(['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi']), '2026-01-01T00:00:00.000Z'],
  );
  await sql(bridge, `INSERT INTO profil_am (id, prenom, jours_travail) VALUES (1, 'Marie', $1)
                     ON CONFLICT(id) DO UPDATE SET prenom = excluded.prenom, jours_travail = excluded.jours_travail`, [
    JSON.stringify(Object.fromEntries(['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'].map((j) => [j, { matin: true, aprem: true }]))),
  ]);
}

async function openPlanning(page: Page, bridge: Bridge): Promise<void> {
  await page.clock.install({ time: MAINTENANT });
  await seedWeek(bridge);
  await openApp(page, bridge, '/planning');
  await expect(page.getByRole('heading', { name: 'mon planning' })).toBeVisible({ timeout: 30_000 });
  // The default day exists once the page has loaded: one of its slots takes a name of hers.
  await sql(bridge, `UPDATE plages SET nom = 'atelier peinture' WHERE type = 'activite_dirigee' AND heure_debut = '09:30'`);
}

/** Prints the displayed plan, checks the toast's button opens the folder, and gives the PDF's text. */
async function printPlan(page: Page, bridge: Bridge, toast: string, ouvrir: string): Promise<string> {
  await expect(page.getByText(toast, { exact: true })).toBeVisible({ timeout: 30_000 });
  // The default export folder, under the program's local data folder, is stored by the first print.
  const [{ value: exports }] = await sql<{ value: string }>(bridge, `SELECT value FROM settings WHERE key = 'output.root_directory'`);
  const dossier = join(exports, 'plannings');
  await expect(page.getByText(dossier)).toHaveCount(0);
  await page.getByRole('button', { name: ouvrir }).click();
  await expect
    .poll(async () => {
      const opened = await (await fetch(`${bridge.url}/__bridge/test/opened`, { headers: { 'X-Bridge-Token': bridge.token } })).json();
      return JSON.stringify(opened);
    })
    .toContain(JSON.stringify(dossier).slice(1, -1));
  const fichier = join(dossier, `planning-${AUJOURDHUI}.pdf`);
  expect(readFileSync(fichier).subarray(0, 5).toString()).toBe('%PDF-');
  // Text in reading order, a cell's wrapped lines joined back.
  return execFileSync('pdftotext', [fichier, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
}

test('the printed plan holds her working days only, under her slot names, with a day off said in words', async ({ page, bridge }) => {
  await openPlanning(page, bridge);
  await page.getByRole('button', { name: 'générer mon premier planning' }).click();
  await expect(page.getByText(/^planning sur 15 jours généré/)).toBeVisible({ timeout: 30_000 });
  await page.getByTestId('jour-2026-03-03').getByRole('button', { name: 'ouvrir les actions du jour' }).click();
  await page.getByRole('menuitem', { name: 'marquer comme férié' }).click();
  await page.getByRole('button', { name: 'oui, marquer férié' }).click();
  await expect(page.getByText('jour marqué comme férié.')).toBeVisible();

  await page.getByRole('button', { name: 'imprimer le planning complet' }).click();
  const texte = await printPlan(page, bridge, 'planning enregistré en pdf.', 'ouvrir le dossier');
  expect(texte).not.toMatch(/samedi|dimanche/);
  for (const jour of ['lundi 2/3', 'mardi 3/3', 'vendredi 6/3', 'lundi 16/3']) expect(texte).toContain(jour);
  expect(texte).toContain('atelier peinture');
  expect(texte).not.toContain('activité dirigée');
  expect(texte).toContain('jour non travaillé');
  // Eleven working days: tables of five, five and one.
  expect(texte).toContain('du lundi 9 mars 2026 au vendredi 13 mars 2026');
  expect(texte).toContain('du lundi 16 mars 2026 au lundi 16 mars 2026');
});

test('built-in activities follow the interface language on the planning and today screens and in the printed plan', async ({ page, bridge }) => {
  await openPlanning(page, bridge);
  await page.getByRole('button', { name: 'générer mon premier planning' }).click();
  await expect(page.getByText(/^planning sur 15 jours généré/)).toBeVisible({ timeout: 30_000 });
  const francais = activitesDu(await currentPlans(bridge), AUJOURDHUI);
  expect(francais.length).toBeGreaterThan(0);
  const english = {
    ...(JSON.parse(readFileSync('data/catalogue/en/core.json', 'utf8')) as Record<string, { titre: string }>),
    ...(JSON.parse(readFileSync('data/catalogue/en/seasonal.json', 'utf8')) as Record<string, { titre: string }>),
  };
  const [premiere] = francais;
  expect(english[premiere.activiteId].titre).not.toBe(premiere.titre);

  await page.getByTestId(`jour-${AUJOURDHUI}`).click();
  await expect(page.getByRole('dialog').getByText(premiere.titre, { exact: true }).first()).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog')).toHaveCount(0);

  // The language changes; the stored plan stays in French, the screens do not.
  await page.goto(`${bridge.url}/reglages/profil`);
  await page.getByRole('combobox', { name: "langue de l'application" }).click();
  await page.getByRole('option', { name: 'English' }).click();
  await expect(page.getByRole('heading', { name: 'identity' })).toBeVisible();

  await page.getByRole('link', { name: 'my planning' }).click();
  await page.getByTestId(`jour-${AUJOURDHUI}`).click();
  const editor = page.getByRole('dialog');
  await expect(editor.getByText(english[premiere.activiteId].titre, { exact: true }).first()).toBeVisible();
  await expect(editor.getByText(premiere.titre, { exact: true })).toHaveCount(0);
  await page.keyboard.press('Escape');
  await expect(editor).toHaveCount(0);
  expect(activitesDu(await currentPlans(bridge), AUJOURDHUI)).toEqual(francais);

  await page.getByRole('button', { name: 'print the full plan' }).click();
  const texte = await printPlan(page, bridge, 'plan saved as a pdf.', 'open the folder');
  expect(texte).toContain(english[premiere.activiteId].titre);
  expect(texte).not.toContain(premiere.titre);

  await page.getByRole('link', { name: 'today' }).click();
  await expect(page.getByRole('heading', { level: 3, name: english[premiere.activiteId].titre }).first()).toBeVisible({ timeout: 30_000 });
});
