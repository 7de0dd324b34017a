// Her days and her words, end to end, in French and in German: a new child is expected on the
// days she works and the allergies line names the family and the other foods she wrote; the
// plan and its printed copy hold only the days she works, and a regeneration keeps her day off.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, openApp, sql, test, type Bridge } from './bridge';
import { loadDictionary } from './dictionaries';

// Monday 2 March 2026, 10:00 in Paris (the tests run with that time zone).
const MAINTENANT = new Date('2026-03-02T10:00:00');
const SEMAINE = ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'];
// She works every weekday but Wednesday.
const SES_JOURS = ['lundi', 'mardi', 'jeudi', 'vendredi'];
const MERCREDIS = ['2026-03-04', '2026-03-11'];
const JEUDI_FERIE = '2026-03-05';

interface Langue {
  code: 'fr' | 'de';
  locale: string;
  allergies: string;
  /** The two parts of the line: the family, then the food as she wrote it. */
  familles: string;
  aliments: string;
  mercredi: RegExp;
  jeudi: string;
}

const LANGUES: Langue[] = [
  { code: 'fr', locale: 'fr-FR', allergies: 'allergie au gluten, fraises', familles: 'gluten', aliments: 'fraises', mercredi: /mercredi/i, jeudi: 'jeudi 5/3' },
  { code: 'de', locale: 'de-DE', allergies: 'Glutenunverträglichkeit, Erdbeeren', familles: 'Gluten', aliments: 'Erdbeeren', mercredi: /mittwoch/i, jeudi: 'Donnerstag, 5.3.' },
];

/** The French text of a key, its placeholders filled. */
function texte(dico: Record<string, string>, cle: string, valeurs: Record<string, string | number> = {}): string {
  return Object.entries(valeurs).reduce((t, [nom, valeur]) => t.replaceAll(`{{${nom}}}`, String(valeur)), dico[cle]);
}

async function seedSemaine(bridge: Bridge): Promise<void> {
  await sql(bridge, `INSERT INTO profil_am (id, prenom, jours_travail) VALUES (1, 'Marie', $1)
                     ON CONFLICT(id) DO UPDATE SET prenom = excluded.prenom, jours_travail = excluded.jours_travail`, [
    JSON.stringify(Object.fromEntries(SES_JOURS.map((j) => [j, { matin: true, aprem: true }]))),
  ]);
}

async function planFor(bridge: Bridge, date: string): Promise<Array<{ activite?: unknown }> | null> {
  const rows = await sql<{ plages_json: string }>(
    bridge,
    'SELECT plages_json FROM planning WHERE date = $1 ORDER BY date_generation DESC, id DESC LIMIT 1',
    [date],
  );
  return rows[0] ? (JSON.parse(rows[0].plages_json) as Array<{ activite?: unknown }>) : null;
}

async function formulaire(page: Page, bridge: Bridge, l: Langue): Promise<void> {
  const d = loadDictionary(l.code);
  await seedSemaine(bridge);
  await openApp(page, bridge, '/enfants');
  await page.getByRole('button', { name: d['enfants.liste.ajouter_enfant'] }).first().click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel(d['enfants.form.prenom']).fill('Léa');
  await dialog.getByRole('button', { name: d['enfants.form.suivant'] }).click();
  const allergies = dialog.getByLabel(d['enfants.sections.allergies']);
  await allergies.fill(l.allergies);
  await expect(allergies).toHaveAccessibleDescription(
    `${texte(d, 'enfants.form.allergies_reconnues', { familles: l.familles })} · ${texte(d, 'enfants.form.allergies_aussi', { aliments: l.aliments })}`,
  );
  await dialog.getByRole('button', { name: d['enfants.form.enregistrer'] }).click();
  await expect(dialog).toBeHidden({ timeout: 20_000 });
  // Not told otherwise, the new child is expected on the days she works.
  const [enfant] = await sql<{ jours_presence_json: string; allergies: string }>(bridge, 'SELECT jours_presence_json, allergies FROM enfants');
  expect(JSON.parse(enfant.jours_presence_json)).toEqual(SES_JOURS);
  expect(enfant.allergies).toBe(l.allergies);
}

async function sesJours(page: Page, bridge: Bridge, l: Langue): Promise<void> {
  const d = loadDictionary(l.code);
  await page.clock.install({ time: MAINTENANT });
  await seedSemaine(bridge);
  // A child expected every weekday, Wednesday included.
  await sql(bridge, 'INSERT INTO enfants (prenom, date_naissance, jours_presence_json, date_creation) VALUES ($1, $2, $3, $4)', [
    'Léo', '2023-03-10', JSON.stringify(SEMAINE), '2026-01-01T00:00:00.000Z',
  ]);
  await openApp(page, bridge, '/planning');
  await page.getByRole('button', { name: d['planning.page.generate_first'] }).click({ timeout: 30_000 });
  await expect(page.getByText(texte(d, 'planning.page.generated', { n: 15 }))).toBeVisible({ timeout: 30_000 });

  // Thursday marked off, then the whole period planned again.
  await page.getByTestId(`jour-${JEUDI_FERIE}`).getByRole('button', { name: d['planning.day.open_actions'] }).click();
  await page.getByRole('menuitem', { name: d['planning.day.menu.mark_holiday'] }).click();
  await page.getByRole('button', { name: d['planning.confirm.holiday_confirm'] }).click();
  await expect(page.getByText(d['planning.page.holiday_marked'])).toBeVisible();
  await page.getByRole('button', { name: d['planning.page.regenerate_planning'] }).click();
  const confirmation = page.getByRole('alertdialog').or(page.getByRole('dialog'));
  await expect(confirmation).toContainText(texte(d, 'planning.confirm.regenerate_keeps_days_off', { count: 1 }));
  const avant = await sql<{ n: number }>(bridge, 'SELECT COUNT(*) AS n FROM planning');
  await confirmation.getByRole('button', { name: d['planning.confirm.regenerate_confirm'] }).click();
  await expect.poll(async () => (await sql<{ n: number }>(bridge, 'SELECT COUNT(*) AS n FROM planning'))[0].n, { timeout: 30_000 }).toBeGreaterThan(avant[0].n);
  await expect(page.getByText(texte(d, 'planning.page.generated', { n: 14 }))).toBeVisible({ timeout: 30_000 });

  expect(await planFor(bridge, JEUDI_FERIE)).toEqual([]);
  for (const mercredi of MERCREDIS) expect((await planFor(bridge, mercredi))?.filter((p) => p.activite)).toEqual([]);
  for (const jour of ['2026-03-02', '2026-03-03', '2026-03-06', '2026-03-09']) {
    expect((await planFor(bridge, jour))?.some((p) => p.activite), jour).toBe(true);
  }

  await page.getByRole('button', { name: d['planning.page.print_full'] }).click();
  await expect(page.getByText(d['planning.page.pdf_saved'], { exact: true })).toBeVisible({ timeout: 30_000 });
  const [{ value: exports }] = await sql<{ value: string }>(bridge, `SELECT value FROM settings WHERE key = 'output.root_directory'`);
  const pdf = execFileSync('pdftotext', [join(exports, 'plannings', 'planning-2026-03-02.pdf'), '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
  // Her days only: no Wednesday column, the Thursday off said in words.
  expect(pdf).toContain(l.jeudi);
  expect(pdf).toContain(d['pdf.planning.dayOff']);
  expect(pdf).not.toMatch(l.mercredi);
}

for (const l of LANGUES) {
  test.describe(`in ${l.code}`, () => {
    test.use({ locale: l.locale });

    test('a new child is expected on her days, and the allergies line names the family and the food she wrote', async ({ page, bridge }) => {
      await formulaire(page, bridge, l);
    });

    test('the plan and its printed copy hold only her working days, and a regeneration keeps her day off', async ({ page, bridge }) => {
      await sesJours(page, bridge, l);
    });
  });
}
