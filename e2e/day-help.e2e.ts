// The help articles on the day structure lead straight to their settings sections.
import { expect, openApp, test } from './bridge';

const LINKS = [
  ['horaires-journee', 'mes horaires', 'combobox', 'profil actif'],
  ['profils-journee', 'mes horaires', 'combobox', 'profil actif'],
  ['rituels', 'mes rituels', 'heading', 'mes rituels'],
  ['regles-planning', 'règles du planning', 'heading', 'composition des journées'],
] as const;

test('each article\'s "aller directement à" link opens its section', async ({ page, bridge }) => {
  await openApp(page, bridge);
  for (const [article, link, role, name] of LINKS) {
    await page.goto(`${bridge.url}/aide/${article}`);
    const related = page.getByRole('region', { name: 'aller directement à' });
    await related.getByRole('link', { name: link }).click();
    await expect(page.getByRole(role, { name })).toBeVisible();
  }
});
