import { test, openApp } from './bridge';
test('shots', async ({ page, bridge }) => {
  await openApp(page, bridge, '/enfants');
  await page.getByRole('button', { name: 'ajouter un enfant' }).click();
  await page.getByRole('button', { name: 'suivant →' }).click();
  await page.waitForTimeout(500);
  await page.screenshot({ path: '/tmp/shot-form2.png' });
});
