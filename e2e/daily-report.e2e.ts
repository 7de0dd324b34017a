// The daily report end to end: the dialog writes the PDF into the child's folder and opens it,
// sends it to the parents through the local SMTP fake or opens a mail link, falls back to a
// download; the export folder section; the child page's report history and preferences.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { fakeSmtpEnv, startFakeSmtp, type FakeSmtpServer } from '../ui/test/fakeSmtp';
import { buildHarness } from './harness/build.mjs';
import { expect, freshHome, openApp, sql, startBridge, test, type Bridge } from './bridge';

const localDir = (bridge: Bridge) => join(bridge.home, 'data', 'fr.mirabou.desktop');
const DATE = '2026-05-01';

/** The local date `daysAgo` days before today. */
function localDate(daysAgo = 0): string {
  const d = new Date();
  d.setDate(d.getDate() - daysAgo);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

let harness: string;
test.beforeAll(async () => {
  harness = await buildHarness('dailyReport');
});

async function insertChild(bridge: Bridge, columns: Record<string, unknown>): Promise<number> {
  const all = { jours_presence_json: '["vendredi"]', date_creation: '2026-01-01T08:00:00.000Z', ...columns };
  const names = Object.keys(all);
  await sql(bridge, `INSERT INTO enfants (${names.join(', ')}) VALUES (${names.map((_, i) => `$${i + 1}`).join(', ')})`, Object.values(all));
  const [row] = await sql<{ id: number }>(bridge, 'SELECT max(id) AS id FROM enfants');
  return row.id;
}

async function opened(bridge: Bridge): Promise<Array<{ command: string; target: string }>> {
  return (await fetch(`${bridge.url}/__bridge/test/opened`, { headers: { 'X-Bridge-Token': bridge.token } })).json();
}

/** Queues answers of the folder picker, or reads the dialogs shown so far. */
async function dialogs(bridge: Bridge, answers?: unknown[]): Promise<Array<Record<string, unknown>>> {
  const init = answers ? { method: 'POST', body: JSON.stringify(answers) } : {};
  return (await fetch(`${bridge.url}/__bridge/test/dialog`, { ...init, headers: { 'X-Bridge-Token': bridge.token } })).json();
}

/** A small real JPEG drawn by the page. */
function jpegDataUrl(page: Page, colour: string): Promise<string> {
  return page.evaluate((fill) => {
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 48;
    const context = canvas.getContext('2d')!;
    context.fillStyle = fill;
    context.fillRect(0, 0, 64, 48);
    return canvas.toDataURL('image/jpeg', 0.8);
  }, colour);
}

async function openReport(page: Page, enfantId: number, extra: Record<string, unknown> = {}) {
  await page.evaluate(harness);
  await page.evaluate(
    ([id, more]) =>
      window.__reportHarness!.open({
        enfantId: id as number,
        enfantPrenom: 'Léa',
        amPrenom: 'Nadia',
        dateIso: '2026-05-01',
        activites: [
          { titre: 'Peinture propre', ressenti: 'LOVED', note: 'a ri aux éclats' },
          { titre: 'Comptines', ressenti: null, note: null },
        ],
        ...(more as object),
      }),
    [enfantId, extra] as const,
  );
  const dialog = page.getByRole('dialog', { name: 'compte-rendu du jour — Léa' });
  await expect(dialog).toBeVisible();
  return dialog;
}

function pdfText(path: string): string {
  return execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' });
}

test('generates the PDF into the child’s folder, opens it, and prints the form and the photos that decode', async ({ page, bridge }) => {
  test.slow();
  const id = await insertChild(bridge, { prenom: 'Léa' });
  // Today: photos of the moment older than 30 days are purged when the program starts.
  const day = localDate();
  const warnings: string[] = [];
  page.on('console', (m) => m.type() === 'warning' && warnings.push(m.text()));
  // The photos go in before the program opens: the bridge's statements share the page's
  // connection, so rows written while the opening screen holds a transaction would share its fate.
  const [red, blue] = [await jpegDataUrl(page, '#c33'), await jpegDataUrl(page, '#33c')];
  const broken = `data:image/jpeg;base64,${Buffer.from('pas une image du tout').toString('base64')}`;
  for (const [path, legende] of [[red, 'au parc'], [broken, null], [blue, null]]) {
    await sql(
      bridge,
      "INSERT INTO photos_moment (enfant_id, date, plage_id, photo_path, legende, inclure_compte_rendu, created_at) VALUES ($1, $2, NULL, $3, $4, 1, 'x')",
      [id, day, path, legende],
    );
  }
  await openApp(page, bridge);

  const dialog = await openReport(page, id, { dateIso: day });
  await expect(dialog.getByText('2 activité(s) reprises automatiquement du planning.')).toBeVisible();
  // It lists what it counts.
  await expect(dialog.getByRole('listitem')).toHaveText(['Peinture propre — « a ri aux éclats »', 'Comptines']);
  // The stored report (none yet) is read first: what is typed before it arrives would be replaced.
  await expect(dialog.getByRole('button', { name: 'générer le compte-rendu' })).toBeEnabled();
  await dialog.getByLabel('arrivée').fill('08:15');
  await dialog.getByLabel('température (si prise)').fill('37,2');
  // A departure the field cannot read holds the report back, on that field with its message.
  await dialog.getByLabel('départ').fill('17h3');
  await dialog.getByRole('button', { name: 'générer le compte-rendu' }).click();
  await expect(dialog.getByLabel('départ')).toBeFocused();
  await expect(dialog.getByLabel('départ')).toHaveAttribute('aria-invalid', 'true');
  await expect(dialog.getByText('heure non reconnue', { exact: false })).toBeVisible();
  await dialog.getByLabel('départ').fill('17h');
  const meal = dialog.getByRole('group', { name: 'repas du midi' });
  await meal.getByRole('button', { name: 'moyen' }).click();
  await expect(meal.getByRole('button', { name: 'moyen' })).toHaveAttribute('aria-pressed', 'true');
  await dialog.getByRole('group', { name: 'humeur' }).getByRole('button', { name: 'calme' }).click();
  await dialog.getByLabel('changes / couches').fill('   ');
  await dialog.getByRole('button', { name: 'générer le compte-rendu' }).click();
  await expect(dialog.getByText("le compte-rendu de Léa est prêt et s'ouvre à l'écran.")).toBeVisible({ timeout: 30_000 });
  await expect(dialog.getByText("astuce : ajoutez l'email d'un parent dans la fiche de Léa pour l'envoyer directement.")).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'envoyer aux parents' })).toHaveCount(0);
  await expect(dialog.getByRole('button', { name: 'écrire aux parents' })).toHaveCount(0);

  const file = join(localDir(bridge), 'exports', `${id}-Lea`, `compte-rendu-jour-${day}.pdf`);
  expect(existsSync(file)).toBe(true);
  expect((await opened(bridge)).filter((c) => c.command === 'open_path').map((c) => c.target)).toEqual([file]);
  const [row] = await sql(bridge, 'SELECT file_path, change, humeur, repas_appetit FROM comptes_rendus_jour WHERE enfant_id = $1', [id]);
  expect(row).toEqual({ file_path: file, change: null, humeur: 'calme', repas_appetit: 'moyen' });

  const text = pdfText(file);
  expect(text).toContain('arrivée 8h15 départ 17h00');
  expect(text).toContain('37,2 °C');
  // The text extractor writes any gap as one space: the three spaces between the times show as
  // a gap three times the one between words.
  const words = [...execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' }).matchAll(/xMin="([\d.]+)"[^>]*xMax="([\d.]+)"[^>]*>([^<]*)</g)];
  const at = words.findIndex((w) => w[3] === 'arrivée');
  expect(words.slice(at, at + 4).map((w) => w[3])).toEqual(['arrivée', '8h15', 'départ', '17h00']);
  const gap = (i: number) => Number(words[at + i + 1][1]) - Number(words[at + i][2]);
  expect(gap(1) / gap(0)).toBeCloseTo(3, 0);
  expect(text).toContain('appétit moyen');
  expect(text).toContain('a adoré');
  expect(text).not.toContain('HYGIÈNE');
  const images = execFileSync('pdfimages', ['-list', file], { encoding: 'utf8' }).trim().split('\n').slice(2);
  expect(red).not.toBe(blue);
  // Only the picture that is not one is left out, with a warning.
  expect(images, warnings.join('\n')).toHaveLength(2);
  expect(warnings.filter((w) => w.startsWith('[daily-report-pdf] photo unreadable'))).toHaveLength(1);

  await dialog.getByRole('button', { name: 'ouvrir le dossier' }).click();
  await expect.poll(async () => (await opened(bridge)).at(-1)).toEqual({ command: 'reveal_item_in_dir', target: file });
  await dialog.getByRole('button', { name: 'terminé' }).click();
  await expect(dialog).toBeHidden();

  // Reopened: the saved values; a read that fails keeps "générer" off until it succeeds.
  let failReads = true;
  await page.route('**/__bridge/invoke', async (route) => {
    const call = route.request().postDataJSON() as { cmd: string; args?: { query?: string } };
    const readsReport = call.cmd === 'plugin:sql|select' && /FROM comptes_rendus_jour WHERE enfant_id/.test(call.args?.query ?? '');
    if (failReads && readsReport) await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ err: { kind: 'failed', detail: 'disk I/O error' } }) });
    else await route.continue();
  });
  const again = await openReport(page, id, { dateIso: day });
  await expect(again.getByRole('alert')).toContainText("n'a pas pu être lu");
  await expect(again.getByRole('button', { name: 'générer le compte-rendu' })).toBeDisabled();
  await expect(again.getByLabel('arrivée')).toHaveValue('');
  failReads = false;
  await again.getByRole('button', { name: 'réessayer' }).click();
  await expect(again.getByLabel('arrivée')).toHaveValue('8h15');
  await expect(again.getByRole('group', { name: 'humeur' }).getByRole('button', { name: 'calme' })).toHaveAttribute('aria-pressed', 'true');
  await expect(again.getByRole('button', { name: 'générer le compte-rendu' })).toBeEnabled();
});

/** A bridge whose sending is set up against `server`, the SMTP password stored. */
async function bridgeSendingTo(server: FakeSmtpServer): Promise<Bridge> {
  const bridge = await startBridge(freshHome(), fakeSmtpEnv());
  for (const [key, value] of [
    ['email.smtp_host', 'localhost'],
    ['email.smtp_port', String(server.sslPort)],
    ['email.security', 'ssl'],
    ['email.from_email', 'nounou@exemple.fr'],
    ['email.from_name', 'Nadia'],
  ]) {
    await sql(bridge, 'INSERT INTO settings (key, value) VALUES ($1, $2)', [key, value]);
  }
  expect((await bridge.invoke('keyring_set_smtp_password', { value: 'secret-smtp' })).err).toBeUndefined();
  return bridge;
}

async function generateAndSend(page: Page, enfantId: number) {
  const dialog = await openReport(page, enfantId);
  await dialog.getByRole('button', { name: 'générer le compte-rendu' }).click();
  await expect(dialog.getByText('un clic envoie le mail aux parents avec le PDF déjà joint.')).toBeVisible({ timeout: 30_000 });
  await dialog.getByRole('button', { name: 'envoyer aux parents' }).click();
  return dialog;
}

const toasts = (page: Page, text: string) => page.locator('[data-sonner-toast]').filter({ hasText: text });

test('sends the report to the parents through the SMTP server, one toast however often it is sent', async ({ page }) => {
  test.slow();
  const server = await startFakeSmtp({ password: 'secret-smtp' });
  const bridge = await bridgeSendingTo(server);
  try {
    const id = await insertChild(bridge, { prenom: 'Léa', parent1_email: ' maman@exemple.fr ', parent2_email: 'pas-une-adresse' });
    await openApp(page, bridge);
    const dialog = await generateAndSend(page, id);
    // The success names who got it, and only them.
    const sent = 'compte-rendu envoyé à maman@exemple.fr. ✨';
    await expect(toasts(page, sent)).toHaveCount(1, { timeout: 30_000 });
    await expect(dialog.getByText('compte-rendu de Léa envoyé.')).toBeVisible();
    await expect(dialog.getByText('le compte-rendu a bien été envoyé à maman@exemple.fr.')).toBeVisible();
    await expect(dialog.getByRole('button', { name: 'terminé' })).toBeVisible();
    await expect(dialog.getByRole('button', { name: 'ouvrir le dossier' })).toHaveCount(0);

    const session = (await server.sessions()).at(-1)!;
    expect(session.rcpt_to).toEqual(['maman@exemple.fr']);
    const message = session.messages[0].parsed;
    expect(message.subject).toBe('Le carnet de Léa du 1 mai 2026');
    expect(message.parts.map((p) => p.filename).filter(Boolean)).toEqual(['compte-rendu-Léa-2026-05-01.pdf']);
    // Signed with her first name.
    expect(Buffer.from(message.parts[0].content_b64, 'base64').toString('utf8')).toMatch(/Belle soirée,\r\nNadia$/);

    // Sent again while the first toast is up: still one toast.
    await dialog.getByRole('button', { name: 'terminé' }).click();
    await generateAndSend(page, id);
    await expect.poll(async () => (await server.sessions()).length, { timeout: 30_000 }).toBe(2);
    await expect(toasts(page, sent)).toHaveCount(1);
  } finally {
    await bridge.stop();
  }
});

test('a parent the mail server refuses is named, the other one gets the report, and it is a warning', async ({ page }) => {
  test.slow();
  const refusal = '550 5.1.1 <papa@inconnu.fr>: Recipient address rejected';
  const server = await startFakeSmtp({ password: 'secret-smtp', refuse_rcpt: { 'papa@inconnu.fr': refusal } });
  const bridge = await bridgeSendingTo(server);
  try {
    const id = await insertChild(bridge, { prenom: 'Léa', parent1_email: 'maman@exemple.fr', parent2_email: 'papa@inconnu.fr' });
    await openApp(page, bridge);
    const dialog = await generateAndSend(page, id);
    const warning = toasts(page, 'compte-rendu envoyé à maman@exemple.fr, mais pas à papa@inconnu.fr.');
    await expect(warning).toHaveCount(1, { timeout: 30_000 });
    await expect(warning).toHaveAttribute('data-type', 'warning');
    await expect(toasts(page, 'envoyé aux parents')).toHaveCount(0);
    const missed = dialog.getByRole('alert');
    await expect(missed).toContainText("ne l'a pas reçu :");
    await expect(missed).toContainText('papa@inconnu.fr : adresse refusée par son serveur de messagerie');
    // The server's own reply, on request.
    await missed.getByText('détails', { exact: true }).click();
    await expect(missed).toContainText('papa@inconnu.fr — permanent error (550): 5.1.1');
    await expect(dialog.getByText('le compte-rendu a bien été envoyé à maman@exemple.fr.')).toBeVisible();

    const sessions = await server.sessions();
    expect(sessions.flatMap((s) => s.messages)).toHaveLength(1);
    expect(sessions.at(-1)!.rcpt_to).toEqual(['maman@exemple.fr']);
  } finally {
    await bridge.stop();
  }
});

test('without sending set up, writes to the parents through a mail link and shows the PDF in its folder', async ({ page, bridge }) => {
  test.slow();
  const id = await insertChild(bridge, { prenom: 'Léa', parent1_email: 'maman@exemple.fr', parent2_email: 'papa@exemple.fr' });
  await openApp(page, bridge);
  const dialog = await openReport(page, id);
  await dialog.getByRole('button', { name: 'générer le compte-rendu' }).click();
  await expect(dialog.getByText('pour envoyer en un clic avec le PDF joint', { exact: false })).toBeVisible({ timeout: 30_000 });
  await expect(dialog.getByRole('button', { name: 'envoyer aux parents' })).toHaveCount(0);
  await dialog.getByRole('button', { name: 'écrire aux parents' }).click();
  const file = join(localDir(bridge), 'exports', `${id}-Lea`, `compte-rendu-jour-${DATE}.pdf`);
  await expect.poll(async () => (await opened(bridge)).slice(-2)).toEqual([
    {
      command: 'open_url',
      target:
        'mailto:maman@exemple.fr,papa@exemple.fr?subject=Le%20carnet%20de%20L%C3%A9a%20du%201%20mai%202026' +
        '&body=Bonjour%2C%0A%0AVous%20trouverez%20ci-joint%20le%20compte-rendu%20de%20la%20journ%C3%A9e%20de%20L%C3%A9a.%0A%0ABelle%20soir%C3%A9e%2C%0ANadia',
    },
    { command: 'reveal_item_in_dir', target: file },
  ]);
});

test('an export folder that cannot be written sends the PDF to the downloads and says so', async ({ page, bridge }) => {
  test.slow();
  const id = await insertChild(bridge, { prenom: 'Léa', parent1_email: 'maman@exemple.fr' });
  // A file where the folder should be: nothing can be created under it.
  const blocked = join(bridge.home, 'not-a-folder');
  writeFileSync(blocked, 'x');
  await sql(bridge, 'INSERT INTO settings (key, value) VALUES ($1, $2)', ['output.root_directory', blocked]);
  await openApp(page, bridge);
  const dialog = await openReport(page, id);
  await dialog.getByRole('button', { name: 'générer le compte-rendu' }).click();
  // The host saves the download into the user's downloads folder.
  const saved = join(bridge.home, 'Downloads', `compte-rendu-jour-${DATE}.pdf`);
  // The report's fonts and photos are read first: the download can take a while on a loaded machine.
  await expect.poll(() => existsSync(saved) && readFileSync(saved).subarray(0, 5).toString(), { timeout: 30_000 }).toBe('%PDF-');
  await expect(page.getByText("le dossier d'enregistrement n'est pas accessible", { exact: false })).toBeVisible();
  await expect(dialog.getByRole('button', { name: 'ouvrir le dossier' })).toHaveCount(0);
  await expect(dialog.getByRole('button', { name: 'envoyer aux parents' })).toHaveCount(0);
  await expect(dialog.getByRole('button', { name: 'écrire aux parents' })).toBeVisible();
  const [row] = await sql(bridge, 'SELECT file_path FROM comptes_rendus_jour WHERE enfant_id = $1', [id]);
  expect(row).toEqual({ file_path: null });
  expect((await opened(bridge)).filter((c) => c.command === 'open_path')).toEqual([]);
});

test('the export folder section shows the folder, warns when it is gone, picks another and opens it', async ({ page, bridge }) => {
  const gone = join(bridge.home, 'parti');
  await sql(bridge, 'INSERT INTO settings (key, value) VALUES ($1, $2)', ['output.root_directory', gone]);
  await openApp(page, bridge, '/reglages/dossier-export');
  await expect(page.getByRole('heading', { name: "dossier d'enregistrement" })).toBeVisible();
  await expect(page.getByTestId('dossier-export-path')).toContainText(gone);
  await expect(page.getByTestId('dossier-export-path')).toContainText('│   └── compte-rendu-jour-2026-05-01.pdf');
  await expect(page.getByRole('alert')).toContainText("ce dossier n'est plus accessible");

  // Cancelling changes nothing.
  await dialogs(bridge, [{ open: null }]);
  await page.getByRole('button', { name: 'choisir un autre dossier' }).click();
  await expect.poll(async () => (await dialogs(bridge)).length).toBe(1);
  await expect(page.getByTestId('dossier-export-path')).toContainText(gone);

  const chosen = join(bridge.home, 'Documents', 'carnets');
  mkdirSync(chosen, { recursive: true });
  await dialogs(bridge, [{ open: chosen }]);
  await page.getByRole('button', { name: 'choisir un autre dossier' }).click();
  await expect(page.getByText("dossier d'enregistrement mis à jour.")).toBeVisible();
  await expect(page.getByTestId('dossier-export-path')).toContainText(chosen);
  await expect(page.getByRole('alert')).toHaveCount(0);
  const shown = await dialogs(bridge);
  expect(shown.at(-1)).toMatchObject({ kind: 'open', directory: true, recursive: true, multiple: false, title: "choisir le dossier d'enregistrement", defaultPath: gone });
  expect(await sql(bridge, "SELECT value FROM settings WHERE key = 'output.root_directory'")).toEqual([{ value: chosen }]);

  await page.getByRole('button', { name: 'ouvrir le dossier actuel' }).click();
  await expect.poll(async () => (await opened(bridge)).at(-1)).toEqual({ command: 'open_path', target: chosen });
});

test('the child page lists the reports, opens the PDFs still there and marks the others', async ({ page, bridge }) => {
  const id = await insertChild(bridge, { prenom: 'Léa' });
  const folder = join(localDir(bridge), 'exports', `${id}-Lea`);
  mkdirSync(folder, { recursive: true });
  const recorded = join(folder, 'compte-rendu-jour-2026-05-04.pdf');
  writeFileSync(recorded, '%PDF-1.4');
  writeFileSync(join(folder, 'compte-rendu-jour-2026-05-01.pdf'), '%PDF-1.4');
  const notPdf = join(folder, 'notes.txt');
  writeFileSync(notPdf, 'x');
  for (const [date, path] of [
    ['2026-05-04', recorded],
    ['2026-05-01', null], // saved before paths were kept: found where it is written by convention
    ['2026-04-30', null], // its file is gone
    ['2026-04-29', notPdf], // a stored path that is not a PDF is never opened
  ]) {
    await sql(
      bridge,
      "INSERT INTO comptes_rendus_jour (enfant_id, date, inclure_activites, file_path, created_at, updated_at) VALUES ($1, $2, 1, $3, 'x', 'x')",
      [id, date, path],
    );
  }
  await openApp(page, bridge, `/enfants/${id}`);
  await page.getByRole('button', { name: 'comptes-rendus générés' }).click();
  const rows = page.getByTestId('rapport-ligne');
  await expect(rows).toHaveCount(4);
  await expect(rows.nth(0)).toContainText('carnet de liaison · lundi 4 mai');
  await expect(rows.nth(1)).toContainText('vendredi 1 mai');
  await expect(rows.nth(2).getByText('fichier purgé')).toHaveAttribute('title', 'fichier purgé après 12 mois — re-génère pour obtenir une version actuelle');
  await expect(rows.nth(3).getByText('fichier purgé')).toBeVisible();
  await rows.nth(1).getByRole('button', { name: 'ouvrir' }).click();
  await expect.poll(async () => (await opened(bridge)).at(-1)).toEqual({ command: 'open_path', target: join(folder, 'compte-rendu-jour-2026-05-01.pdf') });

  // After the first name changes, the conventional path is looked for under the new name.
  await sql(bridge, "UPDATE enfants SET prenom = 'Léonie' WHERE id = $1", [id]);
  await page.reload();
  await page.getByRole('button', { name: 'comptes-rendus générés' }).click();
  await expect(rows.nth(0).getByRole('button', { name: 'ouvrir' })).toBeVisible();
  await expect(rows.nth(1).getByText('fichier purgé')).toBeVisible();
});

test('observed preferences show once a child has five ratings', async ({ page, bridge }) => {
  const id = await insertChild(bridge, { prenom: 'Léa' });
  const rate = async (days: number, activite: string, value: string, plage: number) => {
    await sql(bridge, "INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value, created_at) VALUES ($1, $2, $3, $4, $5, 'x')", [
      id, localDate(days), plage, activite, value,
    ]);
  };
  // Ratings count towards the thresholds whether or not their activity is in the catalogue. They
  // are written before the program opens, out of the way of the opening screen's own transactions.
  const activite = 'ACT01';
  for (let i = 0; i < 4; i++) await rate(i + 1, activite, 'LOVED', i);
  await openApp(page, bridge, `/enfants/${id}`);
  await expect(page.getByText('Léa a peu de notations enregistrées pour le moment (4 sur les 30 derniers jours).')).toBeVisible();
  await expect(page.getByRole('radiogroup', { name: "période d'analyse" })).toHaveCount(0);

  await rate(5, activite, 'OK', 9);
  await page.reload();
  const period = page.getByRole('radiogroup', { name: "période d'analyse" });
  await expect(period).toBeVisible();
  await expect(period.getByText('(quelques jours seulement)')).toBeVisible();
  await expect(period.getByRole('radio', { name: '30 jours' })).toHaveAttribute('aria-checked', 'true');
  await period.getByRole('radio', { name: '60 jours' }).click();
  await expect(page.getByTestId('evolution').locator('li')).toHaveCount(9);
});

for (const timezoneId of ['Pacific/Kiritimati', 'Pacific/Pago_Pago']) {
  test.describe(`a computer at ${timezoneId}`, () => {
    test.use({ timezoneId });
    test('dates the report of 1 May with 1 May', async ({ page, bridge }) => {
      test.slow();
      const id = await insertChild(bridge, { prenom: 'Léa' });
      await openApp(page, bridge);
      const dialog = await openReport(page, id);
      await dialog.getByRole('button', { name: 'générer le compte-rendu' }).click();
      await expect(dialog.getByRole('button', { name: 'terminé' })).toBeVisible({ timeout: 30_000 });
      const text = pdfText(join(localDir(bridge), 'exports', `${id}-Lea`, `compte-rendu-jour-${DATE}.pdf`));
      expect(text).toContain('Vendredi 1 mai 2026');
    });
  });
}

test('the help articles on reports lead straight to the export folder section', async ({ page, bridge }) => {
  for (const article of ['envoyer-comptes-rendus-email', 'imprimer-planning', 'ou-sont-mes-donnees']) {
    await openApp(page, bridge, `/aide/${article}`);
    const related = page.getByRole('region', { name: 'aller directement à' });
    await related.getByRole('link', { name: "dossier d'enregistrement" }).click();
    await expect(page).toHaveURL(/\/reglages\/dossier-export$/);
    await expect(page.getByRole('heading', { name: "dossier d'enregistrement", level: 2 })).toBeVisible();
  }
});

test('each start purges the photos of the moment older than 30 days', async ({ page, bridge }) => {
  for (const [date, legende] of [[localDate(31), 'trop vieille'], [localDate(30), 'gardée']]) {
    await sql(
      bridge,
      "INSERT INTO photos_moment (enfant_id, date, photo_path, legende, inclure_compte_rendu, created_at) VALUES (1, $1, 'data:image/jpeg;base64,AA', $2, 1, 'x')",
      [date, legende],
    );
  }
  await openApp(page, bridge);
  await expect.poll(async () => (await sql<{ legende: string }>(bridge, 'SELECT legende FROM photos_moment')).map((r) => r.legende)).toEqual(['gardée']);
});
