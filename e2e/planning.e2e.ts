// The planning page: the first plan, the week grid, the day actions, the day editor, the AI
// personalisation, the printed plan and the weather on the cards.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { AI_SERVICE_TOKEN } from '../ui/ai/config';
import { startFakeAiService, type FakeAiService } from '../ui/test/fakeAiService';
import { startFakeWeatherService, type FakeWeatherService } from '../ui/test/fakeWeatherService';
import { currentPlans, expect, openApp, sql, startBridge, test as base, type Bridge } from './bridge';

// Monday 2 March 2026, the first day of the weather stand-in's week of forecasts.
const AUJOURDHUI = '2026-03-02';

interface Services {
  weather: FakeWeatherService;
  ai: FakeAiService;
}

const test = base.extend<{ services: Services; bridge: Bridge }>({
  services: async ({}, use) => {
    const [weather, ai] = await Promise.all([startFakeWeatherService(), startFakeAiService(AI_SERVICE_TOKEN)]);
    await use({ weather, ai });
    await Promise.all([weather.stop().catch(() => undefined), ai.stop()]);
  },
  bridge: async ({ services }, use) => {
    const bridge = await startBridge(undefined, { ...services.weather.hostEnv, ...services.ai.hostEnv });
    await use(bridge);
    await bridge.stop();
  },
});

/** One child present Monday to Thursday, an address for the weather, rules at low variety. */
async function seed(bridge: Bridge): Promise<void> {
  await sql(
    bridge,
    `INSERT INTO enfants (prenom, date_naissance, jours_presence_json, date_creation) VALUES ('Léa', '2023-05-10', $1, $2)`,
    [JSON.stringify(['lundi', 'mardi', 'mercredi', 'jeudi']), '2026-01-01T00:00:00.000Z'],
  );
  await sql(bridge, `INSERT INTO profil_am (id, prenom, nom, adresse) VALUES (1, 'Marie', 'Curie', '1 rue de la Paix, Paris')
                     ON CONFLICT(id) DO UPDATE SET prenom = excluded.prenom, nom = excluded.nom, adresse = excluded.adresse`);
  await sql(bridge, `UPDATE regles_planning SET variete_par_jour = 'basse'`);
}

async function openPlanning(page: Page, bridge: Bridge, jour = AUJOURDHUI): Promise<void> {
  await page.clock.setFixedTime(new Date(`${jour}T10:00:00`));
  await seed(bridge);
  await openApp(page, bridge, '/planning');
  // The first start-up seeds the catalogue: slower than a page of its own on a loaded machine.
  await expect(page.getByRole('heading', { name: 'mon planning' })).toBeVisible({ timeout: 30_000 });
}

// The forecast is fetched without holding the page up: a click before it has arrived plans
// without it, and the toast then leaves out "(adapté à la météo)".
const generated = (jours: number) => new RegExp(`^planning sur ${jours} jours généré( \\(adapté à la météo\\))?\\.$`);

async function waitForForecast(page: Page): Promise<void> {
  // The forecast arrives without holding the page; on a loaded machine it can come after a click
  // made at once, and the plan is then rightly made without it. It is kept in the hour's cache
  // as it arrives.
  await expect
    .poll(() => page.evaluate(() => Object.keys(localStorage).some((k) => k.startsWith('mrbu_meteo_'))))
    .toBe(true);
}

async function generateFirst(page: Page): Promise<void> {
  await waitForForecast(page);
  await page.getByRole('button', { name: 'générer mon premier planning' }).click();
  await expect(page.getByText(generated(15))).toBeVisible();
}

/**
 * Holds a run until the returned function is called, at its read of the planning rules: before
 * anything is written, so the database can be looked at meanwhile.
 */
async function holdRun(page: Page): Promise<() => void> {
  let release!: () => void;
  const released = new Promise<void>((resolve) => (release = resolve));
  await page.route('**/__bridge/invoke', async (route) => {
    const call = route.request().postDataJSON() as { cmd: string; args?: { query?: string } };
    if (call.cmd === 'plugin:sql|select' && /FROM regles_planning/.test(call.args?.query ?? '')) await released;
    await route.continue();
  });
  return release;
}

const card = (page: Page, date: string) => page.getByTestId(`jour-${date}`);

async function cardAction(page: Page, date: string, action: string): Promise<void> {
  await card(page, date).getByRole('button', { name: 'ouvrir les actions du jour' }).click();
  await page.getByRole('menuitem', { name: action }).click();
}

test('the first 15-day plan from the empty state: progress, stored rows, toasts, forecasts on the cards', async ({ page, bridge }) => {
  await openPlanning(page, bridge);
  // More activities asked a day than the default day has activity slots (three): every day with
  // children falls short, and the run warns of it.
  await sql(bridge, `UPDATE regles_planning SET activites_min = 4, activites_max = 4`);
  await expect(page.getByText(/aucun planning n'existe pour cette période/)).toBeVisible();
  await waitForForecast(page);

  // The run is held: the progress shows, the empty state is gone, nothing is stored yet.
  const release = await holdRun(page);
  await page.getByRole('button', { name: 'générer mon premier planning' }).click();
  const progress = page.getByRole('status').filter({ hasText: 'je prépare votre planning sur 15 jours…' });
  await expect(progress).toBeVisible();
  await expect(progress.getByRole('status')).toBeVisible();
  await expect(page.getByRole('button', { name: 'générer mon premier planning' })).toBeHidden();
  await expect(page.getByRole('button', { name: 'régénérer le planning' })).toBeDisabled();
  expect(await sql(bridge, 'SELECT COUNT(*) AS n FROM planning')).toEqual([{ n: 0 }]);
  release();
  await expect(page.getByText(generated(15))).toBeVisible();
  await expect(progress).toBeHidden();
  await page.unrouteAll({ behavior: 'wait' });
  // Monday to Thursday of the three weeks: nine days with children, each one activity short.
  await expect(page.getByText('à vérifier', { exact: true })).toBeVisible();
  await expect(page.getByText('9 jour(s) avec moins de 4 activité(s) — créneaux ouverts ou matériel disponible insuffisants.')).toBeVisible();

  const plans = await currentPlans(bridge);
  expect(plans.map((p) => p.date)).toHaveLength(15);
  expect(plans[0].date).toBe(AUJOURDHUI);
  expect(plans[14].date).toBe('2026-03-16');
  // Monday to Thursday hold activities; the Friday, without children, none.
  const activites = (date: string) => (JSON.parse(plans.find((p) => p.date === date)!.plages_json) as Array<{ activite?: unknown }>).filter((s) => s.activite).length;
  expect(activites('2026-03-03')).toBeGreaterThan(0);
  expect(activites('2026-03-06')).toBe(0);

  await expect(page.getByTestId('planning-semaine')).toHaveCount(3);
  await expect(card(page, '2026-03-02').getByRole('img')).toHaveAccessibleName(/· 15\s?°C$/);
  await expect(card(page, '2026-03-10').getByRole('img')).toHaveAccessibleName('météo non disponible');
  await expect(page.getByTestId('equilibre-themes')).toContainText('équilibre des thèmes');

  // The cards show the forecast, so the page holds it: a new run uses it and says so.
  await page.getByRole('button', { name: 'régénérer le planning' }).click();
  await page.getByRole('button', { name: 'oui, régénérer' }).click();
  await expect(page.getByText('planning sur 15 jours généré (adapté à la météo).')).toBeVisible();
});

test('a Wednesday start draws three week rows with dashed frames around the period', async ({ page, bridge }) => {
  await openPlanning(page, bridge);
  await generateFirst(page);
  await page.getByLabel('à partir de').fill('2026-03-04');
  await expect(page.getByTestId('planning-semaine')).toHaveCount(3);
  // Monday and Tuesday before the start, Thursday and Friday after the fifteenth day.
  await expect(page.getByTestId('jour-hors-periode')).toHaveCount(4);
  await expect(card(page, '2026-03-18')).toBeVisible();
  await expect(card(page, '2026-03-17')).toBeVisible();
});

test('the start date: a date being typed keeps the period, an emptied field starts it today', async ({ page, bridge }) => {
  await openPlanning(page, bridge);
  await generateFirst(page);
  const debut = page.getByLabel('à partir de');
  await debut.fill('2026-03-09');
  await expect(card(page, '2026-03-23')).toBeVisible();

  // Unfinished, the date stands for none: the period stays where it was.
  await debut.fill('16/03/20');
  await expect(card(page, '2026-03-23')).toBeVisible();
  await expect(card(page, '2026-03-02')).toHaveCount(0);

  // Emptied: the period starts today, and the field stays blank for the date typed next.
  await debut.fill('');
  await expect(card(page, '2026-03-02')).toBeVisible();
  await expect(card(page, '2026-03-23')).toHaveCount(0);
  await expect(debut).toHaveValue('');
  await debut.pressSequentially('04/03/2026');
  await expect(card(page, '2026-03-18')).toBeVisible();
  await expect(card(page, '2026-03-02')).toHaveCount(0);

  // Emptied and left: the field shows the day the period now starts on.
  await debut.fill('');
  await expect(card(page, '2026-03-02')).toBeVisible();
  await debut.blur();
  await expect(debut).toHaveValue('02/03/2026');
});

test('the card menu: a day without children, a day off, a duplicate from an empty day', async ({ page, bridge }) => {
  await openPlanning(page, bridge);
  await generateFirst(page);

  // Nobody is expected on Friday: regenerating it is refused and stores nothing, not a day off.
  const vendredi = await sql(bridge, `SELECT COUNT(*) AS n FROM planning WHERE date = '2026-03-06'`);
  await cardAction(page, '2026-03-06', 'régénérer ce jour seul');
  await expect(page.getByText("aucun enfant n'est prévu sur ces jours : vérifiez leurs jours de présence. rien n'a été modifié.")).toBeVisible();
  await expect(card(page, '2026-03-06')).not.toContainText('férié');
  expect(await sql(bridge, `SELECT COUNT(*) AS n FROM planning WHERE date = '2026-03-06'`)).toEqual(vendredi);

  // A right-click on a card opens the same menu, not the day editor.
  await card(page, '2026-03-05').click({ button: 'right' });
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await page.getByRole('menuitem', { name: 'régénérer ce jour seul' }).click();
  await expect(page.getByText('jour régénéré.')).toBeVisible();
  expect(await sql(bridge, `SELECT COUNT(*) AS n FROM planning WHERE date = '2026-03-05'`)).toEqual([{ n: 2 }]);
  expect((await currentPlans(bridge)).find((p) => p.date === '2026-03-05')?.plages_json).not.toBe('[]');

  await cardAction(page, '2026-03-03', 'marquer comme férié');
  await page.getByRole('button', { name: 'oui, marquer férié' }).click();
  await expect(page.getByText('jour marqué comme férié.')).toBeVisible();
  await expect(card(page, '2026-03-03')).toContainText('férié');
  expect((await currentPlans(bridge)).find((p) => p.date === '2026-03-03')?.plages_json).toBe('[]');

  // Duplicating the day off copies it as a day off.
  await cardAction(page, '2026-03-03', 'dupliquer vers…');
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByRole('button', { name: 'dupliquer' })).toBeDisabled();
  await dialog.getByLabel('date cible').fill('2026-03-03');
  await expect(dialog.getByRole('button', { name: 'dupliquer' })).toBeDisabled();
  await dialog.getByLabel('date cible').fill('2026-03-04');
  await dialog.getByRole('button', { name: 'dupliquer' }).click();
  await expect(page.getByText('jour dupliqué vers le 2026-03-04.')).toBeVisible();
  await expect(card(page, '2026-03-04')).toContainText('férié');

  // A day of the range without a stored plan: nothing is stored.
  await page.getByLabel('à partir de').fill('2026-03-09');
  await expect(card(page, '2026-03-17')).toContainText('à planifier');
  const before = await sql(bridge, 'SELECT COUNT(*) AS n FROM planning');
  await cardAction(page, '2026-03-17', 'dupliquer vers…');
  await page.getByRole('dialog').getByLabel('date cible').fill('2026-03-18');
  await page.getByRole('dialog').getByRole('button', { name: 'dupliquer' }).click();
  await expect(page.getByText('le jour source est vide, rien à dupliquer.')).toBeVisible();
  expect(await sql(bridge, 'SELECT COUNT(*) AS n FROM planning')).toEqual(before);
});

test('the day editor: pick through a search without accents, remove an activity, save', async ({ page, bridge }) => {
  await openPlanning(page, bridge);
  await generateFirst(page);
  await card(page, '2026-03-03').click();
  const editor = page.getByRole('dialog');
  await expect(editor.getByRole('heading', { name: 'mardi 3 mars 2026' })).toBeVisible();

  await editor.getByRole('button', { name: /^(changer l'activité|ajouter une activité)$/ }).first().click();
  const picker = page.getByRole('dialog', { name: 'choisir une activité' });
  await picker.getByLabel('rechercher').fill('comptine');
  const premier = picker.getByRole('button', { pressed: false }).filter({ hasText: 'min ·' }).first();
  const titre = (await premier.locator('span').first().textContent())!;
  await premier.click();
  await picker.getByRole('button', { name: 'choisir cette activité' }).click();
  // Until the picker's closing animation ends, the editor behind it is hidden from the page's
  // roles; a loaded machine draws that animation slowly.
  await expect(picker).toBeHidden();
  await expect(editor.getByText('modifications non enregistrées.')).toBeVisible();
  await expect(editor.getByText(titre, { exact: true })).toBeVisible();

  const retirer = editor.getByRole('button', { name: "retirer l'activité" });
  const avant = await retirer.count();
  await retirer.last().click();
  await expect(retirer).toHaveCount(avant - 1);
  await editor.getByRole('button', { name: 'enregistrer' }).click();
  await expect(page.getByText('modifications enregistrées.')).toBeVisible();

  const plages = JSON.parse((await currentPlans(bridge)).find((p) => p.date === '2026-03-03')!.plages_json) as Array<{
    activite?: { titre: string; raisonsDuChoix: string[] };
  }>;
  expect(plages.length).toBeGreaterThan(0);
  expect(plages.filter((p) => p.activite)).toHaveLength(avant - 1);
  expect(plages.find((p) => p.activite?.titre === titre)?.activite?.raisonsDuChoix).toEqual(['choix manuel']);
});

test('personalising shows the AI answer as text, even when it holds HTML', async ({ page, bridge, services }) => {
  await bridge.invoke('keyring_set_ai_key', { value: 'AIzaSyExampleKey123' });
  await openPlanning(page, bridge);
  await generateFirst(page);
  const jour = JSON.parse((await currentPlans(bridge)).find((p) => p.date === '2026-03-03')!.plages_json) as Array<{
    activite?: { activiteId: string };
  }>;
  const ids = [...new Set(jour.flatMap((p) => (p.activite ? [p.activite.activiteId] : [])))];
  const texte = '<img src=x onerror="window.__pwned=1"><b>Léa</b> empile les coussins';
  await services.ai.script({ chat: JSON.stringify({ consignes: ids.map((id) => ({ id, consigne: texte })) }) });

  await card(page, '2026-03-03').click();
  const editor = page.getByRole('dialog');
  await editor.getByRole('button', { name: "personnaliser avec l'IA" }).click();
  await expect(page.getByText('consignes personnalisées ✨ — pensez à enregistrer.')).toBeVisible();
  await expect(editor.getByText(texte, { exact: true }).first()).toBeVisible();
  expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
  await editor.getByRole('button', { name: 'enregistrer' }).click();
  await expect(page.getByText('modifications enregistrées.')).toBeVisible();
});

test('printing writes the PDF into the plannings folder and opens it; a folder that cannot be made gives a download', async ({ page, bridge }) => {
  await openPlanning(page, bridge);
  await generateFirst(page);
  // The default export folder, under the program's local data folder.
  await page.getByRole('button', { name: 'imprimer le planning complet' }).click();
  await expect(page.getByText('planning enregistré en pdf.')).toBeVisible({ timeout: 30_000 });
  const [{ value: exports }] = await sql<{ value: string }>(bridge, `SELECT value FROM settings WHERE key = 'output.root_directory'`);
  const dossier = join(exports, 'plannings');
  const fichier = join(dossier, `planning-${AUJOURDHUI}.pdf`);
  expect(readFileSync(fichier).subarray(0, 5).toString()).toBe('%PDF-');
  const opened = await (await fetch(`${bridge.url}/__bridge/test/opened`, { headers: { 'X-Bridge-Token': bridge.token } })).json();
  expect(JSON.stringify(opened)).toContain(fichier);

  // A file where the folder should be: the folder cannot be made, the document is downloaded.
  const bloque = join(bridge.home, 'bloque');
  writeFileSync(bloque, 'pas un dossier');
  await sql(bridge, `UPDATE settings SET value = $1 WHERE key = 'output.root_directory'`, [bloque]);
  await page.getByRole('button', { name: 'imprimer le planning complet' }).click();
  await expect(page.getByText('le planning est parti dans vos téléchargements', { exact: false })).toBeVisible();
  // The host saves the download into the user's downloads folder.
  const telecharge = join(bridge.home, 'Downloads', `planning-${AUJOURDHUI}.pdf`);
  await expect.poll(() => existsSync(telecharge) && readFileSync(telecharge).subarray(0, 5).toString()).toBe('%PDF-');
  expect(existsSync(join(bloque, 'plannings'))).toBe(false);
});

test('"régénérer" with a start a week back leaves every day before today untouched', async ({ page, bridge }) => {
  await openPlanning(page, bridge);
  await page.getByLabel('à partir de').fill('2026-02-23');
  await page.getByRole('button', { name: 'générer mon premier planning' }).click();
  await expect(page.getByText(generated(8))).toBeVisible();
  const avant = (await currentPlans(bridge)).filter((p) => p.date < AUJOURDHUI);
  expect(avant).toEqual([]);
  const rows = await sql<{ date: string }>(bridge, 'SELECT DISTINCT date FROM planning ORDER BY date');
  expect(rows[0].date).toBe(AUJOURDHUI);

  // A past day edited by hand stays as it is through a whole regeneration.
  await sql(bridge, `INSERT INTO planning (date, profil_id, plages_json, date_generation) VALUES ('2026-02-24', 1, '[]', '2026-02-24T08:00:00.000Z')`);
  const passe = await sql(bridge, `SELECT id, plages_json, date_generation FROM planning WHERE date < $1`, [AUJOURDHUI]);
  await expect(card(page, AUJOURDHUI).getByRole('img')).toHaveAccessibleName(/· 15\s?°C$/);
  await page.getByRole('button', { name: 'régénérer le planning' }).click();
  await page.getByRole('button', { name: 'oui, régénérer' }).click();
  await expect(page.getByText('planning sur 8 jours généré (adapté à la météo).')).toBeVisible();
  expect(await sql(bridge, `SELECT id, plages_json, date_generation FROM planning WHERE date < $1`, [AUJOURDHUI])).toEqual(passe);

  await page.getByLabel('à partir de').fill('2026-01-05');
  await page.getByRole('button', { name: 'régénérer le planning' }).click();
  await page.getByRole('button', { name: 'oui, régénérer' }).click();
  await expect(page.getByText('cette période est passée : rien à générer.')).toBeVisible();
});

test('without the weather service the cards say so and a generation still works', async ({ page, bridge, services }) => {
  await services.weather.stop();
  await openPlanning(page, bridge);
  await page.getByRole('button', { name: 'générer mon premier planning' }).click();
  await expect(page.getByText('planning sur 15 jours généré.')).toBeVisible();
  await expect(card(page, '2026-03-02').getByRole('img')).toHaveAccessibleName('météo non disponible');
});

test.describe('in English', () => {
  test.use({ locale: 'en-GB' });

  test('the page, the day editor and the printed plan speak English with British dates', async ({ page, bridge }) => {
    await page.clock.setFixedTime(new Date(`${AUJOURDHUI}T10:00:00`));
    await seed(bridge);
    await openApp(page, bridge, '/planning');
    await expect(page.getByRole('heading', { name: 'my planning' })).toBeVisible({ timeout: 30_000 });
    await expect(page.getByText('overview of 15 days, monday to friday.')).toBeVisible();
    await page.getByRole('button', { name: 'generate my first plan' }).click();
    await expect(page.getByText(/^15-day plan generated( \(adapted to the weather\))?\.$/)).toBeVisible();
    await expect(card(page, '2026-03-03')).toContainText('3/3');
    await expect(card(page, '2026-03-03')).toContainText('tue');
    await expect(page.getByTestId('equilibre-themes')).toContainText('balance of themes');

    // The plan is made from the English catalogue: its stored titles are the English ones.
    const english = {
      ...(JSON.parse(readFileSync('data/catalogue/en/core.json', 'utf8')) as Record<string, { titre: string }>),
      ...(JSON.parse(readFileSync('data/catalogue/en/seasonal.json', 'utf8')) as Record<string, { titre: string }>),
    };
    const jour = JSON.parse((await currentPlans(bridge)).find((p) => p.date === '2026-03-03')!.plages_json) as Array<{
      activite?: { activiteId: string; titre: string };
    }>;
    const activites = jour.flatMap((p) => (p.activite ? [p.activite] : []));
    expect(activites.length).toBeGreaterThan(0);
    for (const a of activites) expect(a.titre).toBe(english[a.activiteId].titre);

    await card(page, '2026-03-03').click();
    const editor = page.getByRole('dialog');
    await expect(editor.getByRole('heading', { name: /^Tuesday,? 3 March 2026$/ })).toBeVisible();
    await expect(editor.getByText(activites[0].titre, { exact: true }).first()).toBeVisible();
    await editor.getByRole('button', { name: /^(change activity|add an activity)$/ }).first().click();
    const picker = page.getByRole('dialog', { name: 'choose an activity' });
    await expect(picker.getByLabel('search')).toBeVisible();
    await picker.getByRole('button', { name: 'cancel' }).click();
    await editor.getByRole('button', { name: 'remove activity' }).last().click();
    await expect(editor.getByText('unsaved changes.')).toBeVisible();
    await editor.getByRole('button', { name: 'save' }).click();
    await expect(page.getByText('changes saved.')).toBeVisible();

    await page.getByRole('button', { name: 'print the full plan' }).click();
    await expect(page.getByText('plan saved as a pdf.')).toBeVisible({ timeout: 30_000 });
    const [{ value: exports }] = await sql<{ value: string }>(bridge, `SELECT value FROM settings WHERE key = 'output.root_directory'`);
    // The text is set in embedded fonts: read it back with the text extractor.
    const pdf = execFileSync('pdftotext', [join(exports, 'plannings', `planning-${AUJOURDHUI}.pdf`), '-'], { encoding: 'utf8' });
    expect(pdf).toMatch(/from Monday,? 2 March 2026 to Friday,? 6 March 2026/);
    expect(pdf).toContain('prepared by Marie Curie');
    expect(pdf).toContain('printed on 02/03/2026');
    expect(pdf).toContain('Tuesday 03/03');
    expect(pdf).toMatch(/^slot$/m);
    expect(pdf).not.toMatch(/^plage$/m);
  });
});
