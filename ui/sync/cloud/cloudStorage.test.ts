// Google Drive and Dropbox against the loopback stand-in of the two services: sign-in with PKCE,
// refresh, paged listings, writes, deletes, expired tokens, and a sync cycle through each.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDb, getDb, setSettings } from '../../db';
import { FakeCompanion } from '../../test/fakeCompanion';
import { startFakeCloudService, type FakeCloudService } from '../../test/fakeCloudService';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import type { CloudProvider } from './cloudProvider';
import { DEVICE_UUID_SETTINGS_KEY, _resetDeviceUuidCache } from '../journal/deviceIdentity';
import { DropboxProvider } from './dropboxProvider';
import { GOOGLE_SYNC_FOLDER_NAME, GoogleDriveProvider, buildMultipartBody, escapeDriveQueryValue } from './googleDriveProvider';
import { getOrCreateJournalKeyBase64, loadJournalKeyring } from '../journal/journalKeys';
import { RepoMergeHandler } from '../journal/repoMerge';
import { CloudAnswerTooLargeError, setCloudRequestLimits } from './cloudRequest';
import { segmentFileName } from '../journal/journalNames';
import { SyncEngine } from '../syncEngine';

const GOOGLE_REDIRECT = 'http://127.0.0.1:14237';
const DROPBOX_REDIRECT = 'http://localhost:14237';
const GOOGLE_NOT_SIGNED_IN = "[google-drive] non authentifié — appeler authenticate() ou setCredentials() d'abord";

let cloud: FakeCloudService;
let host: TestHost;

beforeAll(async () => {
  cloud = await startFakeCloudService();
  host = await startTestHost();
});
afterAll(async () => {
  await closeDb();
  await host.stop();
  await cloud.stop();
});
beforeEach(() => cloud.reset());

/** The browser: follows the authorisation page's redirect and hands back its code (or its error). */
async function playBrowser(authUrl: string, tamper?: (url: URL) => void): Promise<string> {
  const url = new URL(authUrl);
  tamper?.(url);
  const answer = await fetch(url, { redirect: 'manual' });
  const back = new URL(answer.headers.get('location') ?? 'http://invalid/?error=no_redirect');
  const error = back.searchParams.get('error');
  if (error) throw new Error(error);
  return back.searchParams.get('code') ?? '';
}

interface Made {
  provider: CloudProvider;
  /** The address the provider asked to open. */
  opened: string[];
}

function google(options: { secret?: string; tamper?: (url: URL) => void } = {}): Made {
  const opened: string[] = [];
  const provider = new GoogleDriveProvider({
    clientId: 'test-google-client',
    redirectUri: GOOGLE_REDIRECT,
    clientSecret: options.secret,
    hosts: cloud.google,
    openAuthUrl: (url) => (opened.push(url), playBrowser(url, options.tamper)),
  });
  return { provider, opened };
}

function dropbox(options: { tamper?: (url: URL) => void } = {}): Made {
  const opened: string[] = [];
  const provider = new DropboxProvider({
    appKey: 'testdropboxkey1',
    redirectUri: DROPBOX_REDIRECT,
    hosts: cloud.dropbox,
    openAuthUrl: (url) => (opened.push(url), playBrowser(url, options.tamper)),
  });
  return { provider, opened };
}

const PROVIDERS = [
  ['Google Drive', google, 'google'],
  ['Dropbox', dropbox, 'dropbox'],
] as const;

async function signedIn(make: () => Made): Promise<CloudProvider> {
  const { provider } = make();
  await provider.authenticate();
  return provider;
}

const bytes = (text: string) => new TextEncoder().encode(text);
const text = (b: Uint8Array) => new TextDecoder().decode(b);
const failure = (p: Promise<unknown>) => p.then(() => 'resolved', (e: Error) => e.message);

describe('sign-in', () => {
  it('builds each authorisation address with its parameters in order', async () => {
    const g = google();
    await g.provider.authenticate();
    const d = dropbox();
    await d.provider.authenticate();
    const [gUrl, dUrl] = [new URL(g.opened[0]), new URL(d.opened[0])];
    expect(gUrl.origin + gUrl.pathname).toBe(`${cloud.google.auth}/o/oauth2/v2/auth`);
    expect([...gUrl.searchParams.keys()]).toEqual([
      'client_id', 'redirect_uri', 'response_type', 'scope', 'access_type', 'prompt', 'code_challenge', 'code_challenge_method', 'state',
    ]);
    expect(Object.fromEntries(gUrl.searchParams)).toMatchObject({
      client_id: 'test-google-client',
      redirect_uri: GOOGLE_REDIRECT,
      response_type: 'code',
      scope: 'https://www.googleapis.com/auth/drive.file',
      access_type: 'offline',
      prompt: 'consent',
      code_challenge_method: 'S256',
    });
    expect(dUrl.origin + dUrl.pathname).toBe(`${cloud.dropbox.auth}/oauth2/authorize`);
    expect([...dUrl.searchParams.keys()]).toEqual([
      'client_id', 'response_type', 'redirect_uri', 'token_access_type', 'code_challenge', 'code_challenge_method', 'state',
    ]);
    expect(Object.fromEntries(dUrl.searchParams)).toMatchObject({
      client_id: 'testdropboxkey1',
      redirect_uri: DROPBOX_REDIRECT,
      token_access_type: 'offline',
    });
    for (const u of [gUrl, dUrl]) {
      expect(u.searchParams.get('code_challenge')).toMatch(/^[A-Za-z0-9_-]{43}$/);
      expect(u.searchParams.get('state')).toMatch(/^[A-Za-z0-9_-]{43}$/);
    }
    // The token forms, in their order; Dropbox never sends a secret.
    const forms = (await cloud.requests()).filter((r) => r.form).map((r) => r.form!.map(([k]) => k));
    expect(forms).toEqual([
      ['grant_type', 'code', 'client_id', 'code_verifier', 'redirect_uri'],
      ['code', 'grant_type', 'client_id', 'code_verifier', 'redirect_uri'],
    ]);
    const verifier = (await cloud.requests()).find((r) => r.form)!.form!.find(([k]) => k === 'code_verifier')![1];
    expect(verifier).toMatch(/^[A-Za-z0-9_-]{86}$/);
  });

  it.each(PROVIDERS)('%s: the stand-in checks the verifier against the challenge', async (_name, make, service) => {
    const { provider } = make();
    const credentials = await provider.authenticate();
    expect(credentials.accessToken).toMatch(new RegExp(`^${service}-access-`));
    expect(credentials.refreshToken).toMatch(new RegExp(`^${service}-refresh-`));
    expect(Date.parse(credentials.expiresAt) - Date.now()).toBeGreaterThan(3500_000);
    expect(provider.credentials).toEqual(credentials);

    const forged = make({ tamper: (u) => u.searchParams.set('code_challenge', 'A'.repeat(43)) });
    const prefix = service === 'google' ? '[google-drive] échange code → token KO : 400 ' : '[dropbox] échange code → token KO : 400 ';
    const message = await failure(forged.provider.authenticate());
    expect(message.startsWith(prefix)).toBe(true);
    expect(message).toContain('invalid_grant');
    expect(forged.provider.credentials).toBeNull();
  });

  it('sends the Google client secret only when the build has one', async () => {
    await cloud.configure({ googleClientSecret: 'GOCSPX-test-secret' });
    expect(await failure(google().provider.authenticate())).toMatch(/^\[google-drive\] échange code → token KO : 401 .*invalid_client/);
    await expect(google({ secret: 'GOCSPX-test-secret' }).provider.authenticate()).resolves.toBeTruthy();
    const forms = (await cloud.requests()).filter((r) => r.form).map((r) => r.form!.map(([k]) => k));
    expect(forms.at(-1)).toEqual(['grant_type', 'code', 'client_id', 'code_verifier', 'redirect_uri', 'client_secret']);
  });

  it('a refusal in the browser passes through as the browser callback gives it', async () => {
    await cloud.configure({ deny: 'dropbox' });
    expect(await failure(dropbox().provider.authenticate())).toBe('access_denied');
  });
});

describe('refresh', () => {
  it.each(PROVIDERS)('%s: keeps the refresh token unless the answer brings a new one', async (name, make) => {
    const provider = await signedIn(make);
    const first = provider.credentials!;
    const kept = await make().provider.refreshAccessToken(first.refreshToken);
    expect(kept.refreshToken).toBe(first.refreshToken);
    expect(kept.accessToken).not.toBe(first.accessToken);

    await cloud.configure({ refreshRotates: true });
    const rotated = await make().provider.refreshAccessToken(first.refreshToken);
    expect(rotated.refreshToken).not.toBe(first.refreshToken);
    expect(rotated.refreshToken).not.toBe('');

    const prefix = name === 'Dropbox' ? '[dropbox] refresh KO : 400 ' : '[google-drive] refresh KO : 400 ';
    expect((await failure(make().provider.refreshAccessToken('unknown'))).startsWith(prefix)).toBe(true);
    // The Google form carries the secret when there is one, as for the exchange.
    if (name === 'Google Drive') {
      await google({ secret: 's3' }).provider.refreshAccessToken(first.refreshToken).catch(() => undefined);
      expect((await cloud.requests()).at(-1)!.form!.map(([k]) => k)).toEqual(['grant_type', 'refresh_token', 'client_id', 'client_secret']);
    }
  });
});

describe('files', () => {
  it('finds or makes the Google sync folder in the Drive root, and reuses the first one found', async () => {
    const provider = await signedIn(google);
    const made = await provider.ensureSyncFolder();
    expect(await provider.ensureSyncFolder()).toBe(made);
    const folders = (await cloud.files()).google.filter((f) => f.name === GOOGLE_SYNC_FOLDER_NAME);
    expect(folders).toEqual([expect.objectContaining({ id: made, parents: ['root'], mimeType: 'application/vnd.google-apps.folder' })]);
    expect(await (await signedIn(dropbox)).ensureSyncFolder()).toBe('');
  });

  it('escapes a folder id inside the Drive query, so a quote cannot change the search', async () => {
    expect(escapeDriveQueryValue("it's a \\ test")).toBe("it\\'s a \\\\ test");
    const provider = await signedIn(google);
    await cloud.seed({ service: 'google', name: 'inside.txt', text: 'x', parent: "o'dd\\id" }, { service: 'google', name: 'outside.txt', text: 'y' });
    expect((await provider.listFiles("o'dd\\id")).map((f) => f.name)).toEqual(['inside.txt']);
    expect(await provider.listFiles("' in parents or name != '")).toEqual([]);
  });

  it.each(PROVIDERS)('%s: 9 files with pages of 4 are listed whole, in order', async (name, make, service) => {
    const provider = await signedIn(make);
    const folder = await provider.ensureSyncFolder();
    const names = Array.from({ length: 9 }, (_, i) => `f${i + 1}.ndjson`);
    await cloud.seed(...names.map((n) => ({ service, name: n, text: n, parent: folder })));
    if (service === 'dropbox') await cloud.seed({ service: 'dropbox', name: 'a folder', folder: true });
    await cloud.configure({ pageSize: 4 });
    const files = await provider.listFiles(folder);
    expect(files.map((f) => f.name)).toEqual(names);
    expect(files.every((f) => f.size === 'f1.ndjson'.length && !Number.isNaN(Date.parse(f.modifiedAt)))).toBe(true);
    const pages = (await cloud.requests()).filter((r) => (name === 'Dropbox' ? r.path.includes('list_folder') : r.query.includes('in+parents')));
    expect(pages.length).toBe(3);
  });

  it('Google: a name stored twice is overwritten in the first file and the second is deleted', async () => {
    const provider = await signedIn(google);
    const folder = await provider.ensureSyncFolder();
    const [first] = await cloud.seed(
      { service: 'google', name: 'cursors-x.json', text: 'old 1', parent: folder },
      { service: 'google', name: 'cursors-x.json', text: 'old 2', parent: folder },
      { service: 'google', name: 'other.json', text: 'other', parent: folder },
    );
    expect(await provider.writeFile(folder, 'cursors-x.json', bytes('new'))).toBe(first);
    const files = await provider.listFiles(folder);
    expect(files.map((f) => f.name).sort()).toEqual(['cursors-x.json', 'other.json']);
    expect(text(await provider.readFile(first))).toBe('new');
    const patch = (await cloud.requests()).find((r) => r.method === 'PATCH')!;
    expect(patch).toMatchObject({ path: `/upload/drive/v3/files/${first}`, query: '?uploadType=media' });
    expect(patch.contentType ?? '').not.toMatch(/multipart/);
  });

  it('Google: a new name is created in the folder by a multipart upload, bytes kept exactly', async () => {
    const provider = await signedIn(google);
    const folder = await provider.ensureSyncFolder();
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    const id = await provider.writeFile(folder, 'journal-d.000000000001.ndjson', all);
    expect(await provider.readFile(id)).toEqual(all);
    const upload = (await cloud.requests()).find((r) => r.query.includes('uploadType=multipart'))!;
    expect(upload.boundary).toMatch(/^mrbuBoundary[0-9a-z]+$/);
    expect(upload.contentType).toBe(`multipart/related; boundary=${upload.boundary}`);
    expect((await cloud.files()).google.find((f) => f.id === id)).toMatchObject({ parents: [folder] });
  });

  it('builds the multipart body as Drive reads it', () => {
    const body = buildMultipartBody('B', { name: 'n', parents: ['p'] }, bytes('xy'));
    expect(text(body)).toBe(
      '--B\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n{"name":"n","parents":["p"]}\r\n' +
        '--B\r\nContent-Type: application/octet-stream\r\n\r\nxy\r\n--B--',
    );
  });

  it('Dropbox: an upload overwrites the same name quietly, and reads back by id', async () => {
    const provider = await signedIn(dropbox);
    const id = await provider.writeFile('', 'cursors-x.json', bytes('one'));
    expect(await provider.writeFile('', 'cursors-x.json', bytes('two'))).toBe(id);
    expect(text(await provider.readFile(id))).toBe('two');
    expect((await provider.listFiles('')).map((f) => f.name)).toEqual(['cursors-x.json']);
    const upload = (await cloud.requests()).find((r) => r.path === '/2/files/upload')!;
    expect(upload.dropboxApiArg).toBe('{"path":"/cursors-x.json","mode":"overwrite","autorename":false,"mute":true}');
    expect(upload.contentType).toBe('application/octet-stream');
  });

  it.each(PROVIDERS)('%s: deleting a file that is gone succeeds; another refusal fails', async (name, make, service) => {
    const provider = await signedIn(make);
    const [id] = await cloud.seed({ service, name: 'x', text: 'x' });
    await provider.deleteFile(id);
    await provider.deleteFile(id); // 404 on Google, 409 on Dropbox
    expect((await cloud.files())[service]).toEqual([]);
    await cloud.fail(name === 'Dropbox' ? { host: 'dropboxApi', path: '/2/files/delete_v2', status: 500, body: 'boom' }
      : { host: 'googleApi', method: 'DELETE', status: 500, body: 'boom' });
    expect(await failure(provider.deleteFile(id))).toBe(name === 'Dropbox' ? '[dropbox] delete KO : 500 boom' : `[google-drive] DELETE ${id} → 500 boom`);
  });

  it.each(PROVIDERS)('%s: once the access token has expired, every request fails with status 401', async (name, make, service) => {
    const provider = await signedIn(make);
    const [id] = await cloud.seed({ service, name: 'x', text: 'x' });
    await cloud.expireTokens();
    const messages = [
      await failure(provider.listFiles('root')),
      await failure(provider.readFile(id)),
      await failure(provider.writeFile('root', 'y', bytes('y'))),
    ];
    if (name === 'Dropbox') {
      expect(messages[0]).toMatch(new RegExp(`^\\[dropbox\\] ${cloud.dropbox.api}/2/files/list_folder KO : 401 `));
      expect(messages[1]).toMatch(/^\[dropbox\] download KO : 401 /);
      expect(messages[2]).toMatch(/^\[dropbox\] upload KO : 401 /);
    } else {
      const list = `${cloud.google.api}/drive/v3/files?q=%27root%27+in+parents+and+trashed+%3D+false&fields=nextPageToken%2Cfiles%28id%2Cname%2Csize%2CmodifiedTime%29&pageSize=1000`;
      expect(messages[0]).toMatch(/^\[google-drive\] GET .* → 401 /);
      expect(messages[0].startsWith(`[google-drive] GET ${list} → 401 `)).toBe(true);
      expect(messages[1]).toMatch(new RegExp(`^\\[google-drive\\] GET ${cloud.google.api}/drive/v3/files/${id}\\?alt=media → 401 `));
      expect(messages[2]).toMatch(/^\[google-drive\] GET .* → 401 /); // the listing before the upload
    }
    // A refresh gives a token the service takes again.
    await provider.refreshAccessToken(provider.credentials!.refreshToken);
    await expect(provider.listFiles('root')).resolves.toBeDefined();
  });

  it('every file operation before credentials fails with the "non authentifié" texts, without a request', async () => {
    const g = google().provider;
    const d = dropbox().provider;
    const cases: [() => Promise<unknown>, string][] = [
      [() => g.ensureSyncFolder(), GOOGLE_NOT_SIGNED_IN],
      [() => g.listFiles('f'), GOOGLE_NOT_SIGNED_IN],
      [() => g.readFile('i'), GOOGLE_NOT_SIGNED_IN],
      [() => g.writeFile('f', 'n', bytes('x')), GOOGLE_NOT_SIGNED_IN],
      [() => g.deleteFile('i'), '[google-drive] non authentifié'],
      [() => d.listFiles(''), '[dropbox] non authentifié'],
      [() => d.readFile('i'), '[dropbox] non authentifié'],
      [() => d.writeFile('', 'n', bytes('x')), '[dropbox] non authentifié'],
      [() => d.deleteFile('i'), '[dropbox] non authentifié'],
    ];
    for (const [operation, message] of cases) expect(await failure(operation())).toBe(message);
    expect(await d.ensureSyncFolder()).toBe('');
    expect(await cloud.requests()).toEqual([]);
  });

  it('answers the preflights a page sends before its requests', async () => {
    for (const [address, headers] of [
      [`${cloud.google.api}/upload/drive/v3/files`, 'authorization,content-type'],
      [`${cloud.dropbox.content}/2/files/upload`, 'authorization,content-type,dropbox-api-arg'],
    ]) {
      const r = await fetch(address, {
        method: 'OPTIONS',
        headers: { 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': headers },
      });
      expect(r.status).toBe(204);
      expect(r.headers.get('access-control-allow-headers')?.toLowerCase()).toContain('dropbox-api-arg');
      expect(r.headers.get('access-control-allow-origin')).toBe('*');
    }
  });
});

describe('a sync cycle through each provider', () => {
  const D = 'dddddddd-0000-4000-8000-000000000000';
  const E = 'eeeeeeee-0000-4000-8000-000000000000';
  const T1 = '2025-03-01T10:00:00.000Z';

  /** This desktop as device D with nothing synced yet; answers the journal key. */
  async function freshDesktop(): Promise<string> {
    const db = await getDb();
    for (const t of ['enfants', 'sync_row_state', 'sync_operations', 'sync_conflicts', 'cloud_journal_cursors', 'sync_deferred_entries', 'sync_held_segments'])
      await db.execute(`DELETE FROM ${t}`);
    await db.execute("DELETE FROM settings WHERE key LIKE 'sync.%' AND key NOT IN ('sync.journal_key')");
    await setSettings(DEVICE_UUID_SETTINGS_KEY, D);
    _resetDeviceUuidCache();
    return getOrCreateJournalKeyBase64();
  }

  it.each(PROVIDERS)('%s: the companion\'s child arrives and ours reaches the companion', async (_name, make) => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const db = await getDb();
    const keyBase64 = await freshDesktop();

    const desktop = await signedIn(make);
    const phone = make().provider;
    phone.setCredentials(desktop.credentials!);
    const companion = new FakeCompanion(phone, E, keyBase64);
    await companion.writeSegment([companion.entry('enfants', `${E}:1`, 'insert', { id: 1, prenom: 'Zoé', date_creation: T1 }, T1)]);
    await db.execute(
      `INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at)
       VALUES ('enfants', $1, 'insert', $2, $3, $3)`,
      [`${D}:7`, JSON.stringify({ id: 7, prenom: 'Léo', date_creation: T1 }), T1],
    );

    const engine = new SyncEngine({ cloud: desktop, thisDeviceUuid: D, merger: new RepoMergeHandler(D), keyring: await loadJournalKeyring() });
    expect(await engine.syncOnce()).toMatchObject({ pushedCount: 1, pulledCount: 1, errorCount: 0 });
    expect(await db.select('SELECT prenom FROM enfants', [])).toEqual([{ prenom: 'Zoé' }]);
    await companion.sync();
    expect(companion.row('enfants', `${D}:7`)).toMatchObject({ prenom: 'Léo' });
  });

  it.each(PROVIDERS)('%s: a file larger than its listing says is read no further than the limit and skipped', async (_name, make, service) => {
    vi.spyOn(console, 'info').mockImplementation(() => {});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const db = await getDb();
    const keyBase64 = await freshDesktop();
    const desktop = await signedIn(make);
    const folder = await desktop.ensureSyncFolder();
    const phone = make().provider;
    phone.setCredentials(desktop.credentials!);
    const companion = new FakeCompanion(phone, E, keyBase64);
    await companion.writeSegment([companion.entry('enfants', `${E}:1`, 'insert', { id: 1, prenom: 'Zoé', date_creation: T1 }, T1)]);
    const F = 'ffffffff-0000-4000-8000-000000000000';
    await cloud.seed({
      service,
      name: segmentFileName(F, 1),
      base64: Buffer.alloc(512 * 1024, 1).toString('base64'),
      declaredSize: 100,
      ...(service === 'google' ? { parent: folder } : {}),
    });
    setCloudRequestLimits({ maxBytes: 64 * 1024 });
    try {
      await expect(desktop.readFile((await desktop.listFiles(folder)).find((f) => f.name === segmentFileName(F, 1))!.id)).rejects.toBeInstanceOf(
        CloudAnswerTooLargeError,
      );
      const engine = new SyncEngine({ cloud: desktop, thisDeviceUuid: D, merger: new RepoMergeHandler(D), keyring: await loadJournalKeyring() });
      expect(await engine.syncOnce()).toMatchObject({ pulledCount: 1, errorCount: 0 });
    } finally {
      setCloudRequestLimits();
    }
    expect(await db.select('SELECT prenom FROM enfants', [])).toEqual([{ prenom: 'Zoé' }]);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining(`${segmentFileName(F, 1)} larger than listed`), expect.anything());
  });
});
