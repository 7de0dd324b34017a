// The desktop sign-in end to end: the test bridge's real loopback listener, its recording opener
// and the cloud stand-in. The test plays the browser: it reads the address the opener was given,
// follows the authorisation page's redirect to the listener and reads the page it shows.
import { connect, createServer } from 'node:net';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../app/i18n';
import { closeDb, getDb } from '../../db';
import { HostError, invoke } from '../../host';
import { startFakeCloudService, type FakeCloudService } from '../../test/fakeCloudService';
import { signInLoopbackPort } from '../../test/loopbackPort';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { BACKGROUND_SIGN_IN_REFUSED, registerCloudBackends } from './cloudBackends';
import { connectCloudProvider, persistCloudConnection } from '../cloudConnection';
import { listCloudConnections } from './cloudCredentials';
import { createBackgroundProvider } from './cloudProviders';
import { dropboxHosts, googleHosts, loadCloudSettings } from './cloudSettings';
import type { CloudProvider } from './cloudProvider';
import { DropboxProvider } from './dropboxProvider';
import { GoogleDriveProvider } from './googleDriveProvider';
import { OAUTH_ERROR_KEYS, oauthErrorMessage, openAuthUrlLoopback } from './oauthLoopback';
import { runSyncIfConnected } from '../syncRunner';

let cloud: FakeCloudService;
let host: TestHost;
let port: number;

beforeAll(async () => {
  cloud = await startFakeCloudService();
  port = await signInLoopbackPort();
  host = await startTestHost(cloud.hostEnv(port));
});
afterAll(async () => {
  await closeDb();
  await host.stop();
  await cloud.stop();
});
beforeEach(async () => {
  await cloud.reset();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function opened(): Promise<{ command: string; target: string }[]> {
  const r = await fetch(`${host.url}/__bridge/test/opened`, { headers: { 'X-Bridge-Token': host.token } });
  return (await r.json()) as { command: string; target: string }[];
}

/** Starts `signIn` and answers the address the opener gets from it. */
async function signInOpening<T>(signIn: () => Promise<T>): Promise<[Promise<T>, string]> {
  const before = (await opened()).length;
  const pending = signIn();
  pending.catch(() => undefined);
  for (;;) {
    const calls = await opened();
    if (calls.length > before) return [pending, calls[before].target];
    await new Promise((r) => setTimeout(r, 30));
  }
}

/** The browser: the authorisation page, its redirect to the listener (`alter` may change it), the page shown. */
async function browse(authUrl: string, alter?: (redirect: URL) => void): Promise<{ redirect: URL; page: string }> {
  const answer = await fetch(authUrl, { redirect: 'manual' });
  const redirect = new URL(answer.headers.get('location')!);
  alter?.(redirect);
  const page = await (await fetchListener(redirect)).text();
  return { redirect, page };
}

/**
 * A test that starts the listener itself, without waiting until it is ready, can be quicker than
 * the listener's bind on a loaded machine. It tries again, as a person would reload the page.
 */
async function fetchListener(address: URL): Promise<Response> {
  const giveUp = Date.now() + 15_000;
  for (;;) {
    try {
      return await fetch(address);
    } catch (error) {
      const refused = (error as { cause?: { code?: string } }).cause?.code === 'ECONNREFUSED';
      if (!refused || Date.now() > giveUp) throw error;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

/** Waits until something listens on the sign-in port. */
async function listening(): Promise<void> {
  const accepts = () =>
    new Promise<boolean>((answer) => {
      const socket = connect(port, '127.0.0.1');
      socket.once('connect', () => {
        socket.destroy();
        answer(true);
      });
      socket.once('error', () => answer(false));
    });
  while (!(await accepts())) await new Promise((r) => setTimeout(r, 50));
}

async function providers(): Promise<[string, CloudProvider][]> {
  const s = await loadCloudSettings();
  return [
    ['google', new GoogleDriveProvider({
      clientId: s.googleClientIdDesktop,
      redirectUri: `http://127.0.0.1:${s.loopbackPort}`,
      openAuthUrl: openAuthUrlLoopback,
      hosts: googleHosts(s),
    })],
    ['dropbox', new DropboxProvider({
      appKey: s.dropboxAppKey,
      redirectUri: `http://localhost:${s.loopbackPort}`,
      openAuthUrl: openAuthUrlLoopback,
      hosts: dropboxHosts(s),
    })],
  ];
}

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('sign-in through the host listener', () => {
  it('the host gives the cloud settings, loopback port included', async () => {
    expect(await loadCloudSettings()).toMatchObject({
      googleApiUrl: cloud.google.api,
      dropboxContentUrl: cloud.dropbox.content,
      googleClientIdDesktop: 'test-google-client',
      loopbackPort: port,
    });
  });

  it('each provider gets its code through the listener, then its tokens', async () => {
    for (const [service, provider] of await providers()) {
      const [signIn, opening] = await signInOpening(() => provider.authenticate());
      const authUrl = new URL(opening);
      const state = authUrl.searchParams.get('state')!;
      expect(state).toMatch(UUID_V4);
      // The state took the provider's own place: the order of the parameters is unchanged.
      expect([...authUrl.searchParams.keys()].at(-1)).toBe('state');
      const { redirect, page } = await browse(authUrl.toString());
      expect(redirect.port).toBe(String(port));
      expect(redirect.searchParams.get('state')).toBe(state);
      expect(page).toContain('Connexion réussie');
      const credentials = await signIn;
      expect(credentials.accessToken).toMatch(new RegExp(`^${service}-access-`));
      expect(credentials.refreshToken).toMatch(new RegExp(`^${service}-refresh-`));
    }
  });

  it('a refusal in the browser gives the translated refusal', async () => {
    await cloud.configure({ deny: 'google' });
    const [[, google]] = await providers();
    const [signIn, opening] = await signInOpening(() => google.authenticate().then(() => 'signed in', (e: Error) => e.message));
    const { page } = await browse(opening);
    expect(page).toContain('Connexion interrompue');
    expect(await signIn).toBe(
      "l'autorisation a été refusée dans le navigateur. relancez la connexion et acceptez l'accès pour que la sauvegarde puisse fonctionner.",
    );
    expect(console.warn).toHaveBeenCalledWith(
      '[oauth-loopback] sign-in not completed:',
      expect.objectContaining({ kind: 'denied', detail: 'oauth_denied:access_denied' }),
    );
  });

  it("an old tab's answer, with another state, is shown the failure page and the sign-in waits for the real one", async () => {
    const [, [, dropbox]] = await providers();
    const [signIn, opening] = await signInOpening(() => dropbox.authenticate().then(() => 'signed in', (e: Error) => e.message));
    const { page } = await browse(opening, (r) => r.searchParams.set('state', crypto.randomUUID()));
    expect(page).toContain('Connexion interrompue');
    expect((await cloud.requests()).some((r) => r.path === '/oauth2/token')).toBe(false);
    expect((await browse(opening)).page).toContain('Connexion réussie');
    expect(await signIn).toBe('signed in');
    expect((await cloud.requests()).filter((r) => r.path === '/oauth2/token')).toHaveLength(1);
  });

  it('an old tab\'s answer and nothing else ends at the time-out with the mismatch text', async () => {
    const listening = invoke('oauth_loopback_listen', { expectedState: 'right', timeoutSecs: 1 }).catch((e: unknown) => e);
    const page = await (await fetchListener(new URL(`http://127.0.0.1:${port}/?code=c&state=wrong`))).text();
    expect(page).toContain('Connexion interrompue');
    const error = await listening;
    expect(error).toMatchObject({ kind: 'invalid', detail: 'oauth_bad_state' });
    expect(oauthErrorMessage(error)).toBe(translate('reglages.sync.connect_error_state'));
  });

  it('a newer sign-in supersedes the waiting one; the newer one times out on its own', async () => {
    const first = invoke('oauth_loopback_listen', { expectedState: 'a', timeoutSecs: 180 }).catch((e: unknown) => e);
    await listening();
    const started = Date.now();
    const second = invoke('oauth_loopback_listen', { expectedState: 'b', timeoutSecs: 0 }).catch((e: unknown) => e);
    expect(await first).toMatchObject({ kind: 'cancelled', detail: 'oauth_superseded' });
    expect(await second).toMatchObject({ kind: 'timeout', detail: 'oauth_timeout' });
    // Far from the older call's three minutes, whatever a busy machine adds to the round trips.
    expect(Date.now() - started).toBeLessThan(60_000);
  });
});

describe('the browser waits for the listener', () => {
  it('a port held by another program: no browser is opened, and the busy text is the rejection', async () => {
    const squatter = createServer();
    await new Promise<void>((ok) => squatter.listen(port, '127.0.0.1', ok));
    try {
      const before = (await opened()).length;
      const failure = await openAuthUrlLoopback('https://accounts.example/auth?client_id=c&state=s').then(
        () => 'signed in',
        (e: Error) => e.message,
      );
      expect(failure).toBe(translate('reglages.sync.connect_error_busy'));
      expect(await opened()).toHaveLength(before);
      expect(console.warn).toHaveBeenCalledWith(
        '[oauth-loopback] listener not ready:',
        expect.objectContaining({ kind: 'busy', detail: expect.stringMatching(/^oauth_port_busy:/) }),
      );
    } finally {
      await new Promise((ok) => squatter.close(ok));
    }
  });

  it('the host answers ready only for a listener that holds the port', async () => {
    const listening = invoke('oauth_loopback_listen', { expectedState: 'ready-check', timeoutSecs: 30 }).catch(
      (e: unknown) => e,
    );
    expect(await invoke('oauth_loopback_ready', { expectedState: 'ready-check' })).toBe(true);
    // Held, so the redirect is taken at once: no retry needed.
    const page = await (await fetch(`http://127.0.0.1:${port}/?code=c&state=ready-check`)).text();
    expect(page).toContain('Connexion réussie');
    expect(await listening).toBe('c');
  });
});

describe('connecting as the sync page does, then cycles without the user', () => {
  it('signs in to each service with its own redirect and finds its folder, storing nothing yet', async () => {
    for (const [provider, redirect, folder] of [
      ['google-drive', `http://127.0.0.1:${port}`, 'MiraBou Sync'],
      ['dropbox', `http://localhost:${port}`, null],
    ] as const) {
      const [connecting, opening] = await signInOpening(() => connectCloudProvider(provider, true));
      expect(new URL(opening).searchParams.get('redirect_uri')).toBe(redirect);
      await browse(opening);
      const { credentials, folderId } = await connecting;
      expect(credentials.refreshToken).not.toBe('');
      const { google } = await cloud.files();
      expect(folder === null ? folderId : google.find((f) => f.id === folderId)?.name).toBe(folder ?? '');
    }
    expect(await listCloudConnections()).toEqual([]);
  });

  it("the boot's back-ends refresh an expired token with the build's client and run the cycle; they never open a browser", async () => {
    const [connecting, opening] = await signInOpening(() => connectCloudProvider('google-drive', true));
    await browse(opening);
    const { credentials, folderId } = await connecting;
    // A child to send, and the page's storage, where the connection turns the journal on.
    await (await getDb()).execute("INSERT INTO enfants (prenom, date_creation) VALUES ('Léa', '2026-01-10T09:00:00.000Z')");
    const storage = new Map<string, string>();
    vi.stubGlobal('localStorage', {
      getItem: (k: string) => storage.get(k) ?? null,
      setItem: (k: string, v: string) => void storage.set(k, v),
      removeItem: (k: string) => void storage.delete(k),
    });
    const past = new Date(Date.now() - 1000).toISOString();
    await persistCloudConnection({ provider: 'google-drive', credentials: { ...credentials, expiresAt: past }, folderId });
    await cloud.expireTokens();
    registerCloudBackends();

    expect(await runSyncIfConnected()).toMatchObject({ status: 'done' });
    const refresh = (await cloud.requests()).find((r) => r.form?.some(([k, v]) => k === 'grant_type' && v === 'refresh_token'));
    expect(refresh?.form).toContainEqual(['client_id', 'test-google-client']);
    expect((await cloud.files()).google.some((f) => f.name.startsWith('journal-') && f.parents?.includes(folderId))).toBe(true);

    for (const id of ['google-drive', 'dropbox']) {
      await expect((await createBackgroundProvider(id)).authenticate()).rejects.toThrow(BACKGROUND_SIGN_IN_REFUSED);
    }
  });

  it('refuses a sign-in outside the desktop host before opening anything', async () => {
    const before = (await opened()).length;
    await expect(connectCloudProvider('google-drive', false)).rejects.toThrow("l'application de bureau");
    expect(await opened()).toHaveLength(before);
  });
});

describe('oauthErrorMessage', () => {
  it.each([
    [new HostError('busy', 'oauth_port_busy'), 'busy'],
    [new HostError('busy', 'oauth_port_busy:Address already in use'), 'busy'],
    [new HostError('cancelled', 'oauth_superseded'), 'cancelled'],
    [new HostError('timeout', 'oauth_timeout'), 'timeout'],
    [new HostError('denied', 'oauth_denied:access_denied'), 'denied'],
    [new HostError('invalid', 'oauth_bad_state'), 'state'],
    [new HostError('internal', 'oauth_internal:worker lost'), 'unknown'],
    // The detail's words choose nothing: only the kind does.
    [new HostError('failed', 'oauth_timeout'), 'unknown'],
    [new HostError('timeout', 'délai dépassé'), 'timeout'],
    ['oauth_timeout', 'unknown'],
    [new Error('oauth_timeout'), 'unknown'],
  ])('%j → %s', (error, key) => {
    expect(oauthErrorMessage(error)).toBe(translate(`reglages.sync.connect_error_${key}`));
  });

  it('every kind has a text of its own', () => {
    for (const key of Object.values(OAUTH_ERROR_KEYS)) expect(translate(key)).not.toBe(key);
  });
});
