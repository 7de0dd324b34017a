// A daily report that reached no parent, in English, Spanish and German: every parent is named in
// the dialog with the reason in her language, the server's own words wait behind "details", and
// no French word shows. Every address refused: sending again is not offered. The server
// unreachable: sending again is.
import { createServer } from 'node:net';
import type { Locator, Page } from '@playwright/test';
import { fakeSmtpEnv, startFakeSmtp } from '../ui/test/fakeSmtp';
import { buildHarness } from './harness/build.mjs';
import { expect, freshHome, openApp, sql, startBridge, test, type Bridge } from './bridge';
import { OTHER_LANGUAGES, frenchOnly, loadDictionary, words } from './dictionaries';

const PARENTS = ['maman@inconnu.fr', 'papa@inconnu.fr'];

let harness: string;
test.beforeAll(async () => {
  harness = await buildHarness('dailyReport');
});

/** A port on this machine where nothing listens. */
async function closedPort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as { port: number };
  await new Promise<void>((done) => server.close(() => done()));
  return port;
}

/** A bridge whose sending is set up against `port` on this machine, the SMTP password stored. */
async function bridgeSendingTo(port: number): Promise<Bridge> {
  const bridge = await startBridge(freshHome(), fakeSmtpEnv());
  for (const [key, value] of [
    ['email.smtp_host', 'localhost'],
    ['email.smtp_port', String(port)],
    ['email.security', 'ssl'],
    ['email.from_email', 'nounou@exemple.fr'],
    ['email.from_name', 'Nadia'],
  ]) {
    await sql(bridge, 'INSERT INTO settings (key, value) VALUES ($1, $2)', [key, value]);
  }
  expect((await bridge.invoke('keyring_set_smtp_password', { value: 'secret-smtp' })).err).toBeUndefined();
  await sql(
    bridge,
    "INSERT INTO enfants (prenom, parent1_email, parent2_email, jours_presence_json, date_creation) VALUES ('Léa', $1, $2, '[]', 'x')",
    PARENTS,
  );
  return bridge;
}

/** Generates Léa's report in the harness's dialog and sends it; answers the dialog. */
async function generateAndSend(page: Page, bridge: Bridge, dict: Record<string, string>): Promise<Locator> {
  const [{ id }] = await sql<{ id: number }>(bridge, 'SELECT max(id) AS id FROM enfants');
  await openApp(page, bridge);
  await page.evaluate(harness);
  await page.evaluate(
    (enfantId) =>
      window.__reportHarness!.open({ enfantId, enfantPrenom: 'Léa', amPrenom: 'Nadia', dateIso: '2026-05-01', activites: [] }),
    id,
  );
  const dialog = page.getByRole('dialog', { name: dict['aujourdhui.crj.titre'].replace('{{prenom}}', 'Léa') });
  await dialog.getByRole('button', { name: dict['aujourdhui.crj.generer'] }).click();
  await dialog.getByRole('button', { name: dict['aujourdhui.crj.done.envoyer_parents'] }).click({ timeout: 30_000 });
  await expect(dialog.getByText(dict['aujourdhui.crj.done.status.echec'].replace('{{prenom}}', 'Léa'))).toBeVisible({ timeout: 60_000 });
  return dialog;
}

/** Each parent named on a line with the reason; no French word in the dialog's visible text. */
async function expectEachParentNamed(dialog: Locator, lang: string, dict: Record<string, string>, raison: string) {
  const line = (adresse: string) =>
    dict['aujourdhui.crj.envoi.ligne'].replace('{{adresse}}', adresse).replace('{{raison}}', dict[`aujourdhui.crj.envoi.raison.${raison}`]);
  await expect(dialog.getByTestId('crj-manques').getByRole('listitem')).toHaveText(PARENTS.map(line));
  const french = frenchOnly(lang);
  const text = (await dialog.innerText()).split(/\s+/).filter((w) => !w.includes('@') && w !== 'Léa').join(' ');
  expect(words(text).filter((w) => french.has(w))).toEqual([]);
}

for (const [locale, lang] of OTHER_LANGUAGES) {
  test.describe(lang, () => {
    test.use({ locale });
    const dict = loadDictionary(lang);

    test(`every parent refused: each named in ${lang}, nothing offered that would send again`, async ({ page }) => {
      test.setTimeout(120_000);
      const refusal = (a: string) => `550 5.1.1 <${a}>: Recipient address rejected`;
      const server = await startFakeSmtp({ refuse_rcpt: Object.fromEntries(PARENTS.map((a) => [a, refusal(a)])) });
      const bridge = await bridgeSendingTo(server.sslPort);
      try {
        const dialog = await generateAndSend(page, bridge, dict);
        await expectEachParentNamed(dialog, lang, dict, 'adresse_refusee');
        await expect(dialog.getByText(dict['aujourdhui.crj.envoi.explication_adresses'].replace('{{prenom}}', 'Léa'))).toBeVisible();
        await expect(dialog.getByRole('button', { name: dict['aujourdhui.crj.done.envoyer_parents'] })).toHaveCount(0);
        await expect(dialog.getByRole('button', { name: dict['aujourdhui.crj.done.reessayer'] })).toHaveCount(0);
        await expect(dialog.getByRole('button', { name: dict['aujourdhui.crj.done.termine'] })).toBeVisible();
        // The server's own reply, on request.
        await expect(dialog.getByText('Recipient address rejected')).toBeHidden();
        await dialog.getByText(dict['aujourdhui.crj.envoi.details'], { exact: true }).click();
        await expect(dialog.getByText(`${PARENTS[1]} — permanent error (550): 5.1.1 <${PARENTS[1]}>: Recipient address rejected`)).toBeVisible();
        expect((await server.sessions()).flatMap((s) => s.messages)).toHaveLength(0);
        // No toast took the message away with it.
        await expect(page.locator('[data-sonner-toast][data-type="error"]')).toHaveCount(0);
      } finally {
        await bridge.stop();
      }
    });

    test(`the server unreachable: each parent named in ${lang}, and sending again offered`, async ({ page }) => {
      test.setTimeout(120_000);
      const bridge = await bridgeSendingTo(await closedPort());
      try {
        const dialog = await generateAndSend(page, bridge, dict);
        await expectEachParentNamed(dialog, lang, dict, 'injoignable');
        await expect(dialog.getByText(dict['reglages.email.explain.unreachable'])).toBeVisible();
        await expect(dialog.getByRole('button', { name: dict['aujourdhui.crj.done.reessayer'] })).toBeVisible();
        await dialog.getByText(dict['aujourdhui.crj.envoi.details'], { exact: true }).click();
        await expect(dialog.getByText(/^Connection error: /)).toBeVisible();
      } finally {
        await bridge.stop();
      }
    });
  });
}
