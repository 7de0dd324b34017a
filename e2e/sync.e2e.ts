// The sync page as a new user meets it, through the test bridge and the cloud stand-in: the test
// plays the browser of the sign-in (it follows the address the opener was given to the stand-in,
// which sends it back to the host's loopback port) and the companion on the phone, which writes
// its own journal segments into the same cloud folder.
import type { Page } from '@playwright/test';
import { startFakeCloudService, type FakeCloudService } from '../ui/test/fakeCloudService';
import { signInLoopbackPort } from '../ui/test/loopbackPort';
import { GoogleDriveProvider } from '../ui/sync/cloud/googleDriveProvider';
import { encryptSegment, importJournalKey } from '../ui/sync/journal/journalCipher';
import { encodeJournalEntries, type JournalEntry } from '../ui/sync/journal/journalCodec';
import { segmentFileName } from '../ui/sync/journal/journalNames';
import { test as base, expect, freshHome, openApp, sql, startBridge, type Bridge } from './bridge';

const COMPANION = 'eeeeeeee-0000-4000-8000-000000000000';

const test = base.extend<
  { cloud: FakeCloudService; cloudSettings: Record<string, unknown>; bridge: Bridge },
  { loopbackPort: number }
>({
  // One sign-in port for each worker, where no other worker's bridge or stand-in can be listening.
  loopbackPort: [async ({}, use) => use(await signInLoopbackPort()), { scope: 'worker' }],
  cloud: async ({}, use) => {
    const cloud = await startFakeCloudService();
    await use(cloud);
    await cloud.stop();
  },
  cloudSettings: [{}, { option: true }],
  bridge: async ({ cloud, cloudSettings, loopbackPort }, use) => {
    const env = cloud.hostEnv(loopbackPort);
    const settings = { ...JSON.parse(env.MIRABOU_TEST_CLOUD), ...cloudSettings };
    const bridge = await startBridge(freshHome(), { MIRABOU_TEST_CLOUD: JSON.stringify(settings) });
    await use(bridge);
    await bridge.stop();
  },
});

async function openedAddresses(bridge: Bridge): Promise<string[]> {
  const r = await fetch(`${bridge.url}/__bridge/test/opened`, { headers: { 'X-Bridge-Token': bridge.token } });
  return ((await r.json()) as { target: string }[]).map((o) => o.target);
}

/**
 * Clicks a connect button and plays the browser: the authorisation page the opener was asked to
 * open, its redirect to the host's loopback port, and the page shown there.
 */
async function signInThroughBrowser(page: Page, bridge: Bridge, button: string): Promise<string> {
  const before = (await openedAddresses(bridge)).length;
  await page.getByRole('button', { name: button }).click();
  let address: string | undefined;
  await expect.poll(async () => (address = (await openedAddresses(bridge))[before])).toBeTruthy();
  const authorisation = await fetch(address!, { redirect: 'manual' });
  expect(authorisation.status).toBe(302);
  // The listener binds its port a moment after the browser is asked to open: a loaded machine
  // can be quicker than that, and the browser's return is then tried again.
  const back = authorisation.headers.get('location')!;
  const giveUp = Date.now() + 60_000;
  for (;;) {
    try {
      return await (await fetch(back)).text();
    } catch (error) {
      if ((error as { cause?: { code?: string } }).cause?.code !== 'ECONNREFUSED' || Date.now() > giveUp) throw error;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

/** The companion's own Google sign-in with the stand-in, then its access to the same folder. */
async function companionDrive(cloud: FakeCloudService): Promise<GoogleDriveProvider> {
  const drive = new GoogleDriveProvider({
    clientId: 'test-google-client',
    redirectUri: 'http://127.0.0.1:9',
    hosts: cloud.google,
    openAuthUrl: async (address) => {
      const back = (await fetch(address, { redirect: 'manual' })).headers.get('location')!;
      return new URL(back).searchParams.get('code')!;
    },
  });
  await drive.authenticate();
  return drive;
}

async function setting(bridge: Bridge, key: string): Promise<string> {
  return (await sql<{ value: string }>(bridge, 'SELECT value FROM settings WHERE key = $1', [key]))[0].value;
}

// Moving inside the interface, as the user does: opening a page afresh would start the
// interface again, and with it a cycle of its own.
async function goToSyncPage(page: Page): Promise<void> {
  await page.getByRole('navigation').locator('a[href="/reglages"]').click();
  await page.getByRole('navigation').locator('a[href="/reglages/synchronisation"]').click();
  await expect(page.getByRole('heading', { name: 'connecté à Google Drive' })).toBeVisible();
}

const lastSync = (page: Page) => page.locator('dt', { hasText: 'dernière synchro' }).locator('+ dd');

test('connect Google Drive: the library goes out, the companion\'s changes and conflicts come in, a failed run shows', async ({
  page,
  bridge,
  cloud,
}) => {
  test.slow();
  await sql(bridge, "INSERT INTO enfants (prenom, date_naissance, date_creation) VALUES ('Léa', '2023-02-01', '2026-01-10T09:00:00.000Z')");
  const [{ id: leaId }] = await sql<{ id: number }>(bridge, "SELECT id FROM enfants WHERE prenom = 'Léa'");
  await openApp(page, bridge, '/reglages/synchronisation');
  await expect(page.getByRole('heading', { name: 'aucun cloud connecté' })).toBeVisible();

  const shown = await signInThroughBrowser(page, bridge, 'connecter mon Google Drive');
  expect(shown).toContain('Connexion réussie');
  await expect(page.getByRole('heading', { name: 'connecté à Google Drive' })).toBeVisible();
  await expect(page.getByText('à jour', { exact: true })).toBeVisible();
  await expect(lastSync(page)).not.toHaveText('jamais');
  const deviceUuid = await setting(bridge, 'sync.device_uuid');
  const { google } = await cloud.files();
  const folder = google.find((f) => f.name === 'MiraBou Sync')!;
  expect(google.filter((f) => f.parents?.includes(folder.id)).map((f) => f.name)).toContainEqual(
    expect.stringMatching(new RegExp(`^journal-${deviceUuid}\\.`)),
  );

  // The companion adds a child, and changes Léa with an edit older than the desktop's own.
  const drive = await companionDrive(cloud);
  const entries: JournalEntry[] = [
    { sourceId: 1, tableName: 'enfants', rowId: `${COMPANION}:1`, op: 'insert', rowUpdatedAt: new Date().toISOString(), payload: { prenom: 'Zoé', date_naissance: '2024-04-02', date_creation: new Date().toISOString() } },
    { sourceId: 2, tableName: 'enfants', rowId: `${deviceUuid}:${leaId}`, op: 'update', rowUpdatedAt: '2020-01-01T00:00:00.000Z', payload: { prenom: 'Léa', allergies: 'lait' } },
  ];
  const key = await importJournalKey(await setting(bridge, 'sync.journal_key'));
  await drive.writeFile(await drive.ensureSyncFolder(), segmentFileName(COMPANION, 1), await encryptSegment(key, encodeJournalEntries(entries)));

  await page.getByRole('button', { name: 'synchroniser maintenant' }).click();
  await expect(page.getByRole('heading', { name: '1 modification(s) en conflit à arbitrer' })).toBeVisible();
  const conflict = page.getByRole('listitem').filter({ hasText: 'modifiée des deux côtés' });
  await expect(conflict).toContainText('fiche enfant — Léa');
  // Only what the companion's change carries and differs: the allergy, not the fields it left alone.
  await conflict.getByText('voir les différences').click();
  await expect(conflict.getByRole('row')).toHaveCount(2);
  await expect(conflict.getByRole('row', { name: 'allergies' }).getByRole('cell')).toHaveText(['non renseigné', 'lait']);

  await page.getByRole('navigation').locator('a[href="/enfants"]').click();
  await expect(page.getByText('Zoé')).toBeVisible();
  await goToSyncPage(page);
  await conflict.getByRole('button', { name: "prendre l'autre" }).click();
  await expect(page.getByRole('heading', { name: /en conflit à arbitrer/ })).toHaveCount(0);
  await page.getByRole('navigation').locator('a[href="/enfants"]').click();
  await page.getByText('Léa', { exact: true }).click();
  await expect(page).toHaveURL(new RegExp(`/enfants/${leaId}$`));
  await page.getByRole('button', { name: 'particularités' }).click();
  await expect(page.getByLabel('allergies')).toHaveValue('lait');

  // The storage cannot be reached: the run fails in red and the date of the last sync stays.
  await goToSyncPage(page);
  await expect(lastSync(page)).not.toHaveText('jamais');
  const before = await lastSync(page).textContent();
  const storedBefore = await setting(bridge, 'sync.last_sync_at');
  await cloud.stop();
  await page.getByRole('button', { name: 'synchroniser maintenant' }).click();
  await expect(page.getByRole('alert')).toHaveText('la synchronisation a échoué. vérifiez votre connexion internet, puis réessayez.');
  await expect(lastSync(page)).toHaveText(before!);
  expect(await setting(bridge, 'sync.last_sync_at')).toBe(storedBefore);
});

test('connect Dropbox, then disconnect through the dialog: this computer\'s files leave the folder', async ({ page, bridge, cloud }) => {
  await sql(bridge, "INSERT INTO enfants (prenom, date_creation) VALUES ('Noé', '2026-01-10T09:00:00.000Z')");
  await openApp(page, bridge, '/reglages/synchronisation');
  await expect(page.getByText('pas de compte Google ? connectez plutôt votre Dropbox', { exact: false })).toBeVisible();
  expect(await signInThroughBrowser(page, bridge, 'connecter mon Dropbox')).toContain('Connexion réussie');
  await expect(page.getByRole('heading', { name: 'connecté à Dropbox' })).toBeVisible();
  await expect(page.getByText('à jour', { exact: true })).toBeVisible();
  const deviceUuid = await setting(bridge, 'sync.device_uuid');
  const mine = async () => (await cloud.files()).dropbox.filter((f) => f.name.includes(deviceUuid));
  expect((await mine()).length).toBeGreaterThan(0);

  await page.getByRole('button', { name: 'déconnecter' }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog).toContainText('déconnecter le cloud ? vos données locales restent sur cet ordinateur.');
  await dialog.getByRole('button', { name: 'déconnecter' }).click();
  await expect(page.getByRole('heading', { name: 'aucun cloud connecté' })).toBeVisible();
  expect(await mine()).toEqual([]);
  expect(await sql(bridge, 'SELECT provider FROM cloud_credentials')).toEqual([]);
  await expect(page.getByRole('button', { name: 'connecter mon Google Drive' })).toBeEnabled();
});

test.describe('a build without a Google client id', () => {
  test.use({ cloudSettings: { googleClientIdDesktop: '' } });

  test('offers Dropbox only: no Google button that could only fail', async ({ page, bridge }) => {
    await openApp(page, bridge, '/reglages/synchronisation');
    await expect(page.getByRole('button', { name: 'connecter mon Dropbox' })).toBeVisible();
    await expect(page.getByRole('button', { name: 'connecter mon Google Drive' })).toHaveCount(0);
    await expect(page.getByText('pas de compte Google', { exact: false })).toHaveCount(0);
    expect(await openedAddresses(bridge)).toEqual([]);
  });
});

test.describe('a build without any cloud registration', () => {
  test.use({ cloudSettings: { googleClientIdDesktop: '', dropboxAppKey: '' } });

  test('says that sync is not available in this version and offers no button', async ({ page, bridge }) => {
    await openApp(page, bridge, '/reglages/synchronisation');
    await expect(page.getByText('synchronisation non disponible dans cette version')).toBeVisible();
    await expect(page.getByText("n'est enregistrée ni auprès de Google Drive ni auprès de Dropbox", { exact: false })).toBeVisible();
    await expect(page.getByRole('main').getByRole('button')).toHaveCount(0);

    // The same page in English.
    await page.evaluate(() => localStorage.setItem('mrbu-language', 'en'));
    await page.reload();
    await expect(page.getByText('sync is not available in this version')).toBeVisible();
    await expect(page.getByRole('main').getByRole('button')).toHaveCount(0);
    expect(await sql(bridge, 'SELECT provider FROM cloud_credentials')).toEqual([]);
  });
});

test.describe('a build without a Dropbox app key', () => {
  test.use({ cloudSettings: { dropboxAppKey: '' } });

  test('offers Google only; a refusal in the browser shows the red panel and stores nothing', async ({ page, bridge, cloud }) => {
    await cloud.configure({ deny: 'google' });
    await openApp(page, bridge, '/reglages/synchronisation');
    await expect(page.getByRole('button', { name: 'connecter mon Google Drive' })).toBeVisible();
    await expect(page.getByRole('button', { name: 'connecter mon Dropbox' })).toHaveCount(0);
    await expect(page.getByText('pas de compte Google', { exact: false })).toHaveCount(0);

    expect(await signInThroughBrowser(page, bridge, 'connecter mon Google Drive')).toContain('Connexion interrompue');
    const panel = page.getByRole('alert');
    await expect(panel).toContainText('connexion impossible');
    await expect(panel).toContainText("l'autorisation a été refusée dans le navigateur.");
    await expect(page.getByRole('heading', { name: 'aucun cloud connecté' })).toBeVisible();
    await expect(page.getByRole('button', { name: 'connecter mon Google Drive' })).toBeEnabled();
    expect(await sql(bridge, 'SELECT provider FROM cloud_credentials')).toEqual([]);
  });
});

test('the help article on connecting a cloud leads to the sync page', async ({ page, bridge }) => {
  await openApp(page, bridge, '/aide/sync-connecter-cloud');
  await expect(page.getByText('un cadre rouge « connexion impossible »', { exact: false })).toBeVisible();
  await page.getByRole('region', { name: 'aller directement à' }).getByRole('link', { name: 'synchronisation' }).click();
  await expect(page).toHaveURL(/\/reglages\/synchronisation$/);
  await expect(page.getByRole('heading', { name: 'aucun cloud connecté' })).toBeVisible();
});
