// The AI key settings section through the test bridge, with the AI service's stand-in.
import { AI_SERVICE_TOKEN } from '../ui/ai/config';
import { startFakeAiService, type FakeAiService } from '../ui/test/fakeAiService';
import { expect, openApp, startBridge, test as base, type Bridge } from './bridge';

const test = base.extend<{ service: FakeAiService; aiBridge: Bridge }>({
  service: async ({}, use) => {
    const service = await startFakeAiService(AI_SERVICE_TOKEN);
    await use(service);
    await service.stop();
  },
  aiBridge: async ({ service }, use) => {
    const bridge = await startBridge(undefined, service.hostEnv);
    await use(bridge);
    await bridge.stop();
  },
});

test('save a key, test the connection, replace and remove it', async ({ page, aiBridge, service }) => {
  expect((await aiBridge.invoke('keyring_clear_ai_key')).err).toBeUndefined();
  const sentKeys: unknown[] = [];
  await page.route('**/__bridge/invoke', async (route) => {
    const call = route.request().postDataJSON() as { cmd: string; args?: { value?: unknown } };
    if (call.cmd === 'keyring_set_ai_key') sentKeys.push(call.args?.value);
    await route.continue();
  });

  await openApp(page, aiBridge, '/reglages/cle-api');
  await expect(page.getByRole('heading', { level: 2, name: 'clé api google ai studio (gemini)' })).toBeVisible();
  await expect(page.getByRole('link', { name: 'aistudio.google.com/app/apikey' })).toHaveAttribute(
    'rel',
    'noopener noreferrer',
  );
  // An entry of the settings list, after the e-mail settings, marked as the page shown.
  const settingsNav = page.getByRole('navigation', { name: 'sections des réglages' });
  const entries = await settingsNav.getByRole('link').allTextContents();
  expect(entries.slice(entries.indexOf('envoi par email'), entries.indexOf('envoi par email') + 2)).toEqual(['envoi par email', 'clé ia']);
  await expect(settingsNav.getByRole('link', { name: 'clé ia' })).toHaveAttribute('aria-current', 'page');

  // No key yet: the save button waits for a key.
  const field = page.getByLabel('votre clé google ai studio');
  await expect(field).toHaveAttribute('type', 'password');
  await expect(field).toHaveAttribute('placeholder', 'AIza…');
  const save = page.getByRole('button', { name: 'enregistrer la clé' });
  await expect(save).toBeDisabled();
  await field.fill('   ');
  await expect(save).toBeDisabled();
  await field.fill('  AIzaSyExampleKey123  ');
  await save.click();
  await expect(page.getByText('votre clé est enregistrée en sécurité.')).toBeVisible();
  await expect(page.getByText('une clé est actuellement configurée. les suggestions ia sont disponibles.')).toBeVisible();
  expect(sentKeys).toEqual(['AIzaSyExampleKey123']);
  expect((await aiBridge.invoke('keyring_has_ai_key')).ok).toBe(true);

  // The access test reaches the service with the build's token.
  await page.getByRole('button', { name: 'tester la connexion' }).click();
  await expect(page.getByText('la connexion à google ai studio fonctionne. ✨')).toBeVisible();
  const [check] = await service.requests();
  expect(check.method).toBe('GET');
  expect(check.headers['x-mrbu-token']).toBe(AI_SERVICE_TOKEN);

  await service.script({ status: 401, body: 'jeton refusé', contentType: 'text/plain' });
  await page.getByRole('button', { name: 'tester la connexion' }).click();
  await expect(page.getByText('la connexion a échoué : erreur ia (401 Unauthorized) : jeton refusé')).toBeVisible();

  // Replacing with spaces only asks for a key and sends nothing.
  await page.getByText('remplacer par une nouvelle clé').click();
  await page.getByLabel('votre clé google ai studio').fill('   ');
  await page.getByRole('button', { name: 'remplacer' }).click();
  await expect(page.getByText('il manque la clé pour pouvoir enregistrer.')).toBeVisible();
  expect(sentKeys).toHaveLength(1);

  // Removing asks first, then goes back to the empty form.
  await page.getByRole('button', { name: 'retirer la clé' }).click();
  await expect(page.getByRole('heading', { name: 'retirer la clé api ?' })).toBeVisible();
  await page.getByRole('button', { name: 'oui, retirer' }).click();
  await expect(page.getByText('votre clé a été retirée du coffre.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'enregistrer la clé' })).toBeDisabled();
  expect((await aiBridge.invoke('keyring_has_ai_key')).ok).toBe(false);
});
