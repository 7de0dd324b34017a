// Dropbox (API v2) as the sync's cloud folder: the root of the application's own Dropbox folder,
// files addressed as "/" + name.
import type { CloudCredentials, CloudFile, CloudProvider } from './cloudProvider';
import type { DropboxHosts } from './cloudSettings';
import { requestTokens } from './oauthTokens';
import { createCodeChallenge, createCodeVerifier, createOAuthState } from './pkce';
import { cloudFetch } from './cloudRequest';

const NOT_AUTHENTICATED = '[dropbox] non authentifié';

export interface DropboxSettings {
  /** The application's app key, its OAuth client id. */
  appKey: string;
  redirectUri: string;
  openAuthUrl: (authUrl: string) => Promise<string>;
  hosts: DropboxHosts;
}

function bearer(credentials: CloudCredentials | null): string {
  if (!credentials) throw new Error(NOT_AUTHENTICATED);
  return `Bearer ${credentials.accessToken}`;
}

/** JSON for the Dropbox-API-Arg header: a header value must stay ASCII, so the rest is escaped. */
function headerJson(value: unknown): string {
  return JSON.stringify(value).replace(/[\u007f-\uffff]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

/** A remote-procedure call: POSTs `body` as JSON and answers the JSON answer; any failure status throws. */
export async function dropboxJson<T>(credentials: CloudCredentials | null, url: string, body: unknown): Promise<T> {
  const response = await cloudFetch(url, {
    method: 'POST',
    headers: { Authorization: bearer(credentials), 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`[dropbox] ${url} KO : ${response.status} ${await response.text()}`);
  return (await response.json()) as T;
}

interface DropboxEntry {
  '.tag': string;
  id: string;
  name: string;
  size?: number;
  server_modified?: string;
}

interface DropboxListing {
  entries: DropboxEntry[];
  cursor: string;
  has_more: boolean;
}

export class DropboxProvider implements CloudProvider {
  readonly id = 'dropbox';
  credentials: CloudCredentials | null = null;

  constructor(readonly settings: DropboxSettings) {}

  private get tokenUrl(): string {
    return `${this.settings.hosts.api}/oauth2/token`;
  }

  async authenticate(): Promise<CloudCredentials> {
    const verifier = createCodeVerifier();
    const query = new URLSearchParams([
      ['client_id', this.settings.appKey],
      ['response_type', 'code'],
      ['redirect_uri', this.settings.redirectUri],
      ['token_access_type', 'offline'],
      ['code_challenge', await createCodeChallenge(verifier)],
      ['code_challenge_method', 'S256'],
      ['state', createOAuthState()],
    ]);
    const code = await this.settings.openAuthUrl(`${this.settings.hosts.auth}/oauth2/authorize?${query}`);
    this.credentials = await requestTokens(
      this.tokenUrl,
      [
        ['code', code],
        ['grant_type', 'authorization_code'],
        ['client_id', this.settings.appKey],
        ['code_verifier', verifier],
        ['redirect_uri', this.settings.redirectUri],
      ],
      '[dropbox] échange code → token KO : ',
    );
    return this.credentials;
  }

  async refreshAccessToken(refreshToken: string): Promise<CloudCredentials> {
    this.credentials = await requestTokens(
      this.tokenUrl,
      [
        ['grant_type', 'refresh_token'],
        ['refresh_token', refreshToken],
        ['client_id', this.settings.appKey],
      ],
      '[dropbox] refresh KO : ',
      refreshToken,
    );
    return this.credentials;
  }

  setCredentials(credentials: CloudCredentials): void {
    this.credentials = credentials;
  }

  async ensureSyncFolder(): Promise<string> {
    return '';
  }

  async listFiles(): Promise<CloudFile[]> {
    const api = `${this.settings.hosts.api}/2/files`;
    let page = await dropboxJson<DropboxListing>(this.credentials, `${api}/list_folder`, { path: '', recursive: false });
    const files: CloudFile[] = [];
    for (;;) {
      for (const e of page.entries ?? []) {
        if (e['.tag'] !== 'file') continue;
        files.push({ id: e.id, name: e.name, size: e.size ?? 0, modifiedAt: e.server_modified ?? new Date().toISOString() });
      }
      if (!page.has_more) return files;
      page = await dropboxJson<DropboxListing>(this.credentials, `${api}/list_folder/continue`, { cursor: page.cursor });
    }
  }

  async readFile(fileId: string): Promise<Uint8Array> {
    const response = await cloudFetch(`${this.settings.hosts.content}/2/files/download`, {
      method: 'POST',
      headers: { Authorization: bearer(this.credentials), 'Dropbox-API-Arg': headerJson({ path: fileId }) },
    });
    if (!response.ok) throw new Error(`[dropbox] download KO : ${response.status} ${await response.text()}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  async writeFile(_folderId: string, name: string, bytes: Uint8Array): Promise<string> {
    const response = await cloudFetch(`${this.settings.hosts.content}/2/files/upload`, {
      method: 'POST',
      headers: {
        Authorization: bearer(this.credentials),
        'Content-Type': 'application/octet-stream',
        // mute: a journal file changing is no news to the user's other devices.
        'Dropbox-API-Arg': headerJson({ path: `/${name}`, mode: 'overwrite', autorename: false, mute: true }),
      },
      body: bytes as BodyInit,
    });
    if (!response.ok) throw new Error(`[dropbox] upload KO : ${response.status} ${await response.text()}`);
    return ((await response.json()) as { id: string }).id;
  }

  async deleteFile(fileId: string): Promise<void> {
    const response = await cloudFetch(`${this.settings.hosts.api}/2/files/delete_v2`, {
      method: 'POST',
      headers: { Authorization: bearer(this.credentials), 'Content-Type': 'application/json' },
      body: JSON.stringify({ path: fileId }),
    });
    if (response.ok || response.status === 409) return;
    throw new Error(`[dropbox] delete KO : ${response.status} ${await response.text()}`);
  }
}
