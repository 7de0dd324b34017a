// The e-mail settings section end to end: preset, save, a real test against the local SMTP
// fake through the host, and removal.
import { test, expect } from '@playwright/test';
import { freshHome, openApp, startBridge } from './bridge';
import { fakeSmtpEnv, startFakeSmtp } from '../ui/test/fakeSmtp';

test('choose a provider, save, test against the server, remove', async ({ page }) => {
  test.slow(); // two boots of the interface, which take a while on a fresh database
  const server = await startFakeSmtp({ password: 'abcdefghijklmnop' });
  const bridge = await startBridge(freshHome(), fakeSmtpEnv());
  try {
    await openApp(page, bridge, '/reglages/email');
    const provider = page.locator('#email-provider');
    const security = page.locator('#email-security');
    const host = page.getByLabel('serveur SMTP');
    const port = page.getByLabel('port', { exact: true });
    await expect(provider).toHaveValue('gmail');

    // A preset fills the server fields and locks them; "custom" keeps them and unlocks them.
    await provider.selectOption('orange');
    await page.getByText('réglages avancés (serveur, port, sécurité)').click();
    await expect(host).toHaveValue('smtp.orange.fr');
    await expect(port).toHaveValue('465');
    await expect(security).toHaveValue('ssl');
    await expect(host).toBeDisabled();
    await provider.selectOption('custom');
    await expect(port).toHaveValue('465');
    await expect(host).toBeEnabled();

    await host.fill('localhost');
    await port.fill(String(server.sslPort));
    await page.getByLabel('votre adresse email').fill('nounou@exemple.fr');
    // Back to a provider that needs an app password would reset the server: stay on custom,
    // where the password is kept exactly as typed.
    await page.getByLabel('mot de passe email').fill('abcdefghijklmnop');
    await page.getByRole('button', { name: 'enregistrer' }).click();
    await expect(page.getByText("vos réglages d'envoi sont enregistrés.")).toBeVisible();
    await expect(page.getByText("l'envoi automatique est configuré.", { exact: false })).toBeVisible();
    await expect(page.getByLabel('mot de passe email')).toHaveValue('');

    await page.getByRole('button', { name: "tester l'envoi" }).click();
    await expect(page.getByText("connexion réussie ! l'envoi des comptes-rendus est prêt. ✨")).toBeVisible();
    const sessions = await server.sessions();
    expect(sessions.at(-1)!.auth).toEqual({
      mechanism: 'PLAIN',
      username: 'nounou@exemple.fr',
      password: 'abcdefghijklmnop',
    });

    // After a reload the stored host matches no preset: "custom" with the stored values.
    await page.reload();
    await expect(provider).toHaveValue('custom');
    await expect(page.getByLabel('port', { exact: true })).toHaveValue(String(server.sslPort));

    await page.getByRole('button', { name: 'retirer la configuration' }).click();
    await page.getByRole('button', { name: 'oui, retirer' }).click();
    await expect(page.getByText("la configuration d'envoi a été retirée.")).toBeVisible();
    await expect(page.getByRole('button', { name: 'retirer la configuration' })).toHaveCount(0);
    await expect(page.getByLabel('votre adresse email')).toHaveValue('nounou@exemple.fr');
    expect((await bridge.invoke('keyring_has_smtp_password')).ok).toBe(false);
  } finally {
    await bridge.stop();
  }
});

test('leaving the page with settings typed and not stored asks first', async ({ page }) => {
  test.slow();
  const bridge = await startBridge(freshHome());
  try {
    await openApp(page, bridge, '/reglages/email');
    const address = page.getByLabel('votre adresse email');
    const sidebar = page.getByRole('complementary', { name: 'menu principal' });
    await address.fill('nounou@exemple.fr');
    await sidebar.getByRole('link', { name: 'aide' }).click();
    const question = page.getByRole('dialog', { name: 'quitter sans enregistrer ?' });
    await expect(question).toBeVisible();
    await question.getByRole('button', { name: 'rester ici' }).click();
    await expect(address).toHaveValue('nounou@exemple.fr');

    await page.getByRole('button', { name: 'enregistrer' }).click();
    await expect(page.getByText("vos réglages d'envoi sont enregistrés.")).toBeVisible();
    await sidebar.getByRole('link', { name: 'aide' }).click();
    await expect(page).toHaveURL(/\/aide/);
  } finally {
    await bridge.stop();
  }
});
