// The main screens in English, Spanish and German: no raw key and no French left where a
// translation is due.
import { expect, openApp, sql, test, type Bridge } from './bridge';
import { OTHER_LANGUAGES, loadDictionary as load } from './dictionaries';

const french = load('fr');
const families = [...new Set(Object.keys(french).map((k) => k.split('.')[0]))];
const rawKey = new RegExp(`\\b(${families.join('|')})\\.[A-Za-z0-9_.-]+[A-Za-z0-9_]`);

const screens = [
  '/',
  '/planning',
  '/enfants',
  '/materiel',
  '/aide',
  '/reglages/profil',
  '/reglages/horaires',
  '/reglages/rituels',
  '/reglages/regles',
  '/reglages/email',
  '/nope',
];

// French words that no English, Spanish or German screen may show, whatever page they come from
// (ages, days, half-days, children, the default day's names). The spinner's hidden label is
// French in every language by design and is not listed.
const FRENCH_WORDS = [
  'ans', 'mois', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi', 'dimanche',
  'matin', 'après-midi', 'enfant', 'enfants', 'âge', 'présent', 'aujourd\'hui', 'réglages', 'journée',
  'semaine', 'goûter', 'échelonné', 'échelonnés',
];
const frenchWord = new RegExp(`(?<![\\p{L}'-])(${FRENCH_WORDS.join('|')})(?![\\p{L}'-])`, 'iu');

/** What a new user has after a few minutes: a profile, the wizard done, one child with its days. */
async function settleIn(bridge: Bridge): Promise<number> {
  await sql(
    bridge,
    `INSERT INTO profil_am (id, prenom, jours_travail) VALUES (1, 'Sophie', $1)`,
    ['{"lundi":{"matin":true,"aprem":true},"mercredi":{"matin":true,"aprem":false}}'],
  );
  await sql(
    bridge,
    `INSERT INTO enfants (prenom, nom, date_naissance, jours_presence_json, demi_journees_json, date_creation)
     VALUES ('Léo', 'Martin', '2023-04-02', '["lundi","mardi","mercredi"]', $1, '2026-01-01T08:00:00.000Z')`,
    ['{"mercredi":{"matin":true,"aprem":false}}'],
  );
  const [row] = await sql<{ id: number }>(bridge, 'SELECT id FROM enfants');
  return row.id;
}

for (const [locale, lang] of OTHER_LANGUAGES) {
  test.describe(lang, () => {
    test.use({ locale });
    test(`the main screens show ${lang} texts only`, async ({ page, bridge }) => {
      const dict = load(lang);
      await openApp(page, bridge);
      for (const path of screens) {
        await page.goto(`${bridge.url}${path}`);
        await expect(page.getByRole('navigation').first()).toBeVisible();
        const text = await page.locator('body').innerText();
        expect(text, `${path}: raw key`).not.toMatch(rawKey);
        for (const key of Object.keys(french).filter((k) => k.startsWith('nav.menu.') || k.startsWith('reglages.nav.'))) {
          if (dict[key] === french[key]) continue;
          expect(text.includes(french[key]) && !text.includes(dict[key]), `${path}: French "${french[key]}" for ${key}`).toBe(false);
        }
        for (const key of Object.keys(dict).filter((k) => k.startsWith('nav.menu.'))) {
          expect(text.toLowerCase(), `${path}: ${key}`).toContain(dict[key].toLowerCase());
        }
      }
    });

    test(`with a child and a profile, no screen shows a French word in ${lang}`, async ({ page, bridge }) => {
      const id = await settleIn(bridge);
      await openApp(page, bridge);
      // The boot builds the default day before it shows the frame.
      await expect(page.getByRole('navigation').first()).toBeVisible({ timeout: 30_000 });
      // The default day is named in the language the user started in, so its slots are looked at too.
      await expect.poll(async () => (await sql(bridge, 'SELECT COUNT(*) AS n FROM plages'))[0].n).toBe(8);
      for (const path of ['/enfants', `/enfants/${id}`, '/reglages/profil', '/reglages/horaires', '/planning', '/materiel', '/aide']) {
        await page.goto(`${bridge.url}${path}`);
        await expect(page.getByRole('navigation').first()).toBeVisible();
        // Pages read the database first; on a busy machine that takes a while.
        const loaded = { timeout: 30_000 };
        await expect(page.locator('main h1').first()).toBeVisible(loaded);
        if (path.startsWith('/enfants')) await expect(page.getByText('Léo').first()).toBeVisible(loaded);
        await expect(page.getByText(/chargement…|loading…|cargando…|Laden…|Wird geladen/)).toHaveCount(0, loaded);
        const text = await page.locator('body').innerText();
        expect(text.match(frenchWord)?.[0], `${path}: a French word`).toBeUndefined();
      }
    });
  });
}
