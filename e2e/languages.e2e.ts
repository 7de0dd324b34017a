// The main screens in English, Spanish and German: no raw key and no French left where a
// translation is due.
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { expect, openApp, test } from './bridge';

const i18n = resolve(process.env.MB_ROOT ?? '.', 'data/i18n');
const load = (lang: string): Record<string, string> =>
  Object.assign(
    {},
    ...readdirSync(join(i18n, lang))
      .filter((f) => f.endsWith('.json'))
      .map((f) => JSON.parse(readFileSync(join(i18n, lang, f), 'utf8'))),
  );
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

for (const [locale, lang] of [
  ['en-GB', 'en'],
  ['es-ES', 'es'],
  ['de-DE', 'de'],
] as const) {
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
  });
}
