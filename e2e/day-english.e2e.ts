// The day-structure settings in English: the interface texts are translated, while the ritual
// moments keep their French labels in every language.
import { expect, openApp, test } from './bridge';

test.use({ locale: 'en-GB' });

test('hours, rules and rituals in English', async ({ page, bridge }) => {
  await openApp(page, bridge, '/reglages/horaires');
  await expect(page.getByRole('combobox', { name: 'active profile' })).toBeVisible();
  await page.getByText('what do the colours mean?').click();
  for (const text of ['green — arrivals and outdoors', 'purple — nap time', 'beige — free time']) {
    await expect(page.getByText(text)).toBeVisible();
  }
  await page.getByRole('button', { name: 'add a slot' }).click();
  await page.getByRole('dialog').getByRole('combobox', { name: 'type' }).click();
  await expect(page.getByRole('option')).toHaveText([
    'arrival',
    'led activity',
    'outdoor activity',
    'routine',
    'meal',
    'nap',
    'free play',
    'transition',
    'departure',
  ]);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  await page.goto(`${bridge.url}/reglages/regles`);
  for (const heading of ['building the days', 'variety and freshness', 'weather and calendar']) {
    await expect(page.getByRole('heading', { name: heading })).toBeVisible();
  }
  await expect(page.getByLabel('led activities per day (minimum)')).toHaveValue('2');
  await expect(page.getByText('activités dirigées')).toHaveCount(0);

  await page.goto(`${bridge.url}/reglages/rituels`);
  await page.getByRole('button', { name: 'add a routine' }).click();
  const form = page.getByRole('dialog');
  await form.getByLabel('routine name').fill('hello song');
  await form.getByRole('combobox', { name: 'moment' }).click();
  await expect(page.getByRole('option')).toHaveText([
    'début de journée',
    'avant chaque repas',
    'après chaque repas',
    'avant la sieste',
    'après la sieste',
    'fin de journée',
  ]);
  await page.getByRole('option', { name: 'fin de journée' }).click();
  await form.getByRole('button', { name: 'add', exact: true }).click();
  await expect(page.getByRole('listitem').filter({ hasText: 'hello song' })).toContainText('fin de journée');
});
