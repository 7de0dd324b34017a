// The help articles that describe the planning page lead straight to it.
import { readFileSync } from 'node:fs';
import { expect, openApp, test } from './bridge';

interface Article {
  id: string;
  related?: Array<{ label: string; to: string }>;
}

const articles = (JSON.parse(readFileSync('data/help/fr.json', 'utf8')) as { articles: Article[] }).articles;
const PLANNING_ARTICLES = articles.filter((a) => a.related?.some((r) => r.to === '/planning')).map((a) => a.id);

test('each planning article\'s "aller directement à" link opens the planning page', async ({ page, bridge }) => {
  expect(PLANNING_ARTICLES.length).toBeGreaterThanOrEqual(4);
  await openApp(page, bridge);
  for (const article of PLANNING_ARTICLES) {
    await page.goto(`${bridge.url}/aide/${article}`);
    const related = page.getByRole('region', { name: 'aller directement à' });
    await related.getByRole('link', { name: 'mon planning' }).click();
    await expect(page).toHaveURL(/\/planning$/);
    // The first visit seeds the catalogue: slower than a page of its own on a loaded machine.
    await expect(page.getByRole('heading', { name: 'mon planning' })).toBeVisible({ timeout: 30_000 });
  }
});
