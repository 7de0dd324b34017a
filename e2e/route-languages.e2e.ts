// Every route in English, Spanish and German, with a profile, a child, materials, a plan and a
// report in the database: no word that only the French side of the dictionaries holds shows on
// screen. What she typed and the built-in activities' own texts are the only French allowed.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Page } from '@playwright/test';
import { startFakeWeatherService, type FakeWeatherService } from '../ui/test/fakeWeatherService';
import { expect, openApp, sql, startBridge, test as base, type Bridge } from './bridge';
import { FRENCH_TIME, OTHER_LANGUAGES, frenchOnly, loadDictionary as dictionary, words } from './dictionaries';

const root = resolve(process.env.MB_ROOT ?? '.');

// Every text of the built-in activities, in French and in the three other languages: an activity
// shows its own texts (in the interface language, or as stored for one of her own).
const stringsOf = (value: unknown): string[] =>
  typeof value === 'string' ? [value] : value && typeof value === 'object' ? Object.values(value).flatMap(stringsOf) : [];
const catalogueTexts = ['', 'en/', 'es/', 'de/']
  .flatMap((folder) => ['core.json', 'seasonal.json'].map((f) => join(root, 'data/catalogue', folder + f)))
  .flatMap((file) => stringsOf(JSON.parse(readFileSync(file, 'utf8'))))
  .join('\n')
  .toLowerCase();

/** "label: an activity's own text" keeps the label alone: the label is the app's, the rest the activity's. */
function withoutActivityText(line: string): string {
  const labelled = /^([^:]{1,40}?)\s?:\s+(.+)$/.exec(line);
  return labelled && catalogueTexts.includes(labelled[2].toLowerCase()) ? labelled[1] : line;
}

// What the user typed in the fixture below.
const USER_TEXTS = ['Sophie', 'Léo', 'Martin', '1 rue de la Paix, Paris', 'cubes en bois', 'tambourin', 'Dodo'];

/**
 * The page's visible lines that come from the app, not from her data or an activity's own text;
 * file paths and the export folder's drawn tree are names on her disk.
 */
function appLines(text: string): string[] {
  return text
    .split('\n')
    .filter((line) => !/^\s*(\/\S*|[├└│].*)$/.test(line))
    .map((line) => USER_TEXTS.reduce((l, typed) => l.split(typed).join(' '), line).replace(/^\s*[\d.·•–-]+\s*/, '').trim())
    .map(withoutActivityText)
    .filter((line) => line !== '' && !catalogueTexts.includes(line.toLowerCase()));
}

// Monday 2 March 2026, the first day of the weather stand-in's forecasts.
const TODAY = '2026-03-02';

const SETTINGS = [
  'profil', 'horaires', 'rituels', 'themes-materiel', 'regles', 'mon-annee', 'dossier-export', 'email', 'cle-api',
  'sauvegarde', 'pwa-mobile', 'synchronisation', 'reinitialiser', 'a-propos',
];
const routes = (childId: number) => [
  '/',
  '/planning',
  '/enfants',
  `/enfants/${childId}`,
  '/materiel',
  ...SETTINGS.map((s) => `/reglages/${s}`),
  '/aide',
  '/aide/premiers-pas',
  '/aide/configurer-cle-ia',
  '/aide/sync-connecter-cloud',
  '/une-page-qui-manque',
];

const test = base.extend<{ weather: FakeWeatherService; bridge: Bridge }>({
  weather: async ({}, use) => {
    const weather = await startFakeWeatherService();
    await use(weather);
    await weather.stop().catch(() => undefined);
  },
  bridge: async ({ weather }, use) => {
    const bridge = await startBridge(undefined, weather.hostEnv);
    await use(bridge);
    await bridge.stop();
  },
});

/** A profile with an address, a child present every weekday, two materials and today's report. */
async function settleIn(bridge: Bridge): Promise<number> {
  await sql(bridge, "INSERT INTO profil_am (id, prenom, adresse) VALUES (1, 'Sophie', '1 rue de la Paix, Paris')");
  await sql(
    bridge,
    `INSERT INTO enfants (prenom, nom, date_naissance, jours_presence_json, date_creation)
     VALUES ('Léo', 'Martin', '2023-04-02', $1, '2026-01-01T08:00:00.000Z')`,
    [JSON.stringify(['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'])],
  );
  const [child] = await sql<{ id: number }>(bridge, 'SELECT id FROM enfants');
  for (const [nom, themes, categories, lieu] of [
    ['cubes en bois', ['motricite_fine', 'logique'], ['puzzles_encastrement', 'tri_couleur_forme_taille', 'dessin'], 'interieur'],
    ['tambourin', ['musical'], ['petites_percussions'], 'les_deux'],
  ] as const) {
    await sql(
      bridge,
      'INSERT INTO materiel (nom, themes_json, categories_json, lieu, date_creation) VALUES ($1, $2, $3, $4, $5)',
      [nom, JSON.stringify(themes), JSON.stringify(categories), lieu, '2026-01-10T08:00:00.000Z'],
    );
  }
  // A report written earlier in French: its mood is stored as the French word.
  await sql(
    bridge,
    `INSERT INTO comptes_rendus_jour (enfant_id, date, repas_appetit, sieste, humeur, created_at, updated_at)
     VALUES ($1, $2, 'bien', 'Dodo', 'calme', 'x', 'x')`,
    [child.id, TODAY],
  );
  return child.id;
}

/** The files and addresses the program asked the system to open, in order. */
async function opened(bridge: Bridge): Promise<Array<{ command: string; target: string }>> {
  return (await fetch(`${bridge.url}/__bridge/test/opened`, { headers: { 'X-Bridge-Token': bridge.token } })).json();
}

/** Waits until a page has read its data: a heading shows and no loading text is left. */
async function settled(page: Page, loading: string[]): Promise<void> {
  const long = { timeout: 30_000 };
  await expect(page.locator('main h1, main h2').first()).toBeVisible(long);
  for (const text of loading) await expect(page.getByText(text, { exact: true })).toHaveCount(0, long);
}

for (const [locale, lang] of OTHER_LANGUAGES) {
  test.describe(lang, () => {
    test.use({ locale });

    test(`every route shows no French text in ${lang}`, async ({ page, bridge }) => {
      test.slow();
      const dict = dictionary(lang);
      const french = frenchOnly(lang);
      const loading = [...new Set(Object.entries(dict).filter(([k]) => /loading|chargement/.test(k)).map(([, v]) => v))];
      await page.clock.setFixedTime(new Date(`${TODAY}T10:00:00`));
      const childId = await settleIn(bridge);
      await openApp(page, bridge, '/planning');
      await expect(page.getByRole('heading', { name: dict['planning.page.title'] })).toBeVisible({ timeout: 30_000 });
      // The plan is made once the forecast is in, so the day cards carry the weather.
      await expect
        .poll(() => page.evaluate(() => Object.keys(localStorage).some((k) => k.startsWith('mrbu_meteo_'))))
        .toBe(true);
      await page.getByRole('button', { name: dict['planning.page.generate_first'] }).click();
      await expect(page.getByTestId(`jour-${TODAY}`)).toBeVisible({ timeout: 30_000 });

      const found: string[] = [];
      const scan = (where: string, text: string) => {
        for (const line of appLines(text)) {
          const hits = words(line).filter((w) => french.has(w));
          if (FRENCH_TIME.test(line)) hits.push(`time ${FRENCH_TIME.exec(line)![0]}`);
          if (hits.length > 0) found.push(`${where}: "${line}" (${hits.join(', ')})`);
        }
      };
      for (const path of routes(childId)) {
        await page.goto(`${bridge.url}${path}`);
        await settled(page, loading);
        scan(path, await page.locator('body').innerText());
      }

      // Today's weather chip and an activity's sheet (its place and energy) are part of the day.
      await page.goto(`${bridge.url}/`);
      const weather = Object.entries(dict).filter(([k]) => /^planning\.meteo\.(?!unavailable)/.test(k)).map(([, v]) => v);
      await expect(page.getByTestId('badge-meteo')).toHaveText(new RegExp(`^(${weather.join('|')}), -?\\d+\\s?°C$`), { timeout: 30_000 });
      await page.getByRole('button', { name: dict['aujourdhui.plage.details'], exact: true }).first().click();
      const sheet = page.getByRole('dialog');
      await expect(sheet).toContainText(dict['aujourdhui.detail.energie'].replace(/\s*\{\{val\}\}/, ''));
      scan('activity sheet', await sheet.innerText());

      // The printed plan writes its times and days the language's way too.
      await page.goto(`${bridge.url}/planning`);
      await page.getByRole('button', { name: dict['planning.page.print_full'] }).click();
      let pdf = '';
      await expect
        .poll(async () => (pdf = (await opened(bridge)).find((o) => o.command === 'open_path' && o.target.endsWith('.pdf'))?.target ?? ''), {
          timeout: 30_000,
        })
        .not.toBe('');
      const printed = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
      expect(printed).toMatch(/\b\d{2}:\d{2}\b/);
      for (const line of printed.split('\n')) if (FRENCH_TIME.test(line)) found.push(`printed plan: "${line.trim()}"`);
      expect(found).toEqual([]);
    });
  });
}
