// The material library in each interface language: families and categories named in it on the
// cards and in the dialog's picker, the way to the AI key from the dialog, and the themes page at
// the smallest window.
import { expect, openApp, sql, test } from './bridge';
import { OTHER_LANGUAGES, loadDictionary as dictionary } from './dictionaries';

const LANGUAGES = [['fr-FR', 'fr'], ...OTHER_LANGUAGES] as const;

for (const [locale, lang] of OTHER_LANGUAGES) {
  test.describe(lang, () => {
    test.use({ locale });

    test(`card subtitles and the dialog's category picker speak ${lang}`, async ({ page, bridge }) => {
      const t = dictionary(lang);
      const fr = dictionary('fr');
      const cat = (id: string) => t[`materiel.categories.cats.${id}`];
      await sql(
        bridge,
        "INSERT INTO materiel (nom, themes_json, categories_json, date_creation) VALUES ('pinceaux', '[\"creatif\"]', '[\"peinture\",\"dessin\"]', '2026-01-10T08:00:00.000Z')",
      );
      await openApp(page, bridge, '/materiel');
      const card = page.getByRole('main').getByRole('button', { name: /pinceaux/ });
      await expect(card).toContainText(`${cat('peinture')} (+1)`);
      await expect(card.getByTitle(`${cat('peinture')}, ${cat('dessin')}`)).toBeVisible();

      await page.getByRole('button', { name: t['materiel.page.add'] }).first().click();
      const dialog = page.getByRole('dialog');
      await dialog.getByRole('button', { name: new RegExp(t['materiel.form.step1.skip.title']) }).click();

      // Every family under its own name; one unfolded shows its categories in the language.
      const families = Object.keys(t).filter((k) => k.startsWith('materiel.categories.familles.'));
      expect(families).toHaveLength(10);
      await expect(dialog.locator('button[aria-expanded]')).toHaveCount(10);
      for (const key of families) {
        await expect(dialog.getByRole('button', { name: t[key], exact: true, expanded: false }), key).toBeVisible();
      }
      await dialog.getByRole('button', { name: t['materiel.categories.familles.fam_creatif'], exact: true, expanded: false }).click();
      await expect(dialog.getByRole('button', { name: cat('modelage') })).toBeVisible();
      await expect(dialog.getByRole('button', { name: fr['materiel.categories.cats.modelage'] })).toHaveCount(0);

      // She finds a category by the words she reads.
      const word = cat('jardinage').split(' ')[0];
      await dialog.getByPlaceholder(t['materiel.categories.search.placeholder']).fill(word);
      await expect(dialog.getByRole('button', { name: cat('jardinage') })).toBeVisible();

      // Without an AI key the dialog says where to set one, and leads there.
      await dialog.getByRole('link', { name: t['materiel.form.ai.no.key_link'] }).click();
      await expect(page).toHaveURL(/\/reglages\/cle-api$/);
      await expect(page.getByRole('heading', { level: 2, name: t['reglages.ia.title'] })).toBeVisible();
    });
  });
}

test.describe('the themes page at 1024 × 720', () => {
  test.use({ viewport: { width: 1024, height: 720 } });

  for (const [locale, lang] of LANGUAGES) {
    test(`fits without sideways scrolling, every name shown, in ${lang}`, async ({ browser, bridge }) => {
      const t = dictionary(lang);
      const page = await browser.newPage({ locale, viewport: { width: 1024, height: 720 } });
      await sql(bridge, "INSERT INTO themes_materiel (id, label, color, emoji, ordre, est_personnel, date_creation) VALUES ('jeux_eau', 'jeux d''eau et de transvasement', '#06B6D4', '💧', 10, 1, 'x')");
      await openApp(page, bridge, '/reglages/themes-materiel');
      await expect(page.getByRole('heading', { name: t['reglages.themes.title'] })).toBeVisible();
      const names = [...['motricite_globale', 'jeu_symbolique', 'logique'].map((id) => t[`themes.${id}`]), "jeux d'eau et de transvasement"];
      for (const name of names) {
        const shown = page.getByRole('main').getByText(name, { exact: true });
        await expect(shown).toBeVisible();
        const box = (await shown.boundingBox())!;
        expect(box.width, name).toBeGreaterThan(40);
        // Not cut to a sliver: the whole name is laid out.
        expect(await shown.evaluate((el) => el.scrollWidth <= el.clientWidth + 1), name).toBe(true);
      }
      const sideways = await page.evaluate(() => ({
        page: document.documentElement.scrollWidth - document.documentElement.clientWidth,
        main: (() => {
          const main = document.querySelector('main')!;
          return main.scrollWidth - main.clientWidth;
        })(),
      }));
      expect(sideways).toEqual({ page: 0, main: 0 });
      await page.close();
    });
  }
});
