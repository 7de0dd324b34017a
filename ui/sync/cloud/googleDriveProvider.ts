// Google Drive (API v3) as the sync's cloud folder: "MiraBou Sync" in the Drive root, reached with
// the drive.file scope (only what this application created or opened).
import type { CloudCredentials, CloudFile, CloudProvider } from './cloudProvider';
import type { GoogleHosts } from './cloudSettings';
import { requestTokens } from './oauthTokens';
import { createCodeChallenge, createCodeVerifier, createOAuthState } from './pkce';
import { cloudFetch } from './cloudRequest';

export const GOOGLE_SYNC_FOLDER_NAME = 'MiraBou Sync';
export const GOOGLE_DRIVE_SCOPE = 'https://www.googleapis.com/auth/drive.file';
export const GOOGLE_FOLDER_MIME_TYPE = 'application/vnd.google-apps.folder';

const NOT_AUTHENTICATED = '[google-drive] non authentifié — appeler authenticate() ou setCredentials() d\'abord';
const FILE_FIELDS = 'files(id,name,size,modifiedTime)';
// The most Drive gives in one page; the listing follows nextPageToken for the rest.
const PAGE_SIZE = '1000';

export interface GoogleDriveSettings {
  clientId: string;
  redirectUri: string;
  openAuthUrl: (authUrl: string) => Promise<string>;
  /** Sent only when present and not empty. */
  clientSecret?: string;
  hosts: GoogleHosts;
}

/** A text placed between single quotes in a Drive search query. */
export function escapeDriveQueryValue(value: string): string {
  return value.replace(/\\/g, '\\\\').replace(/'/g, "\\'");
}

/** An authorised Drive request; any status but success throws with the request and the answer. */
export async function driveFetch(credentials: CloudCredentials | null, url: string, init: RequestInit = {}): Promise<Response> {
  if (!credentials) throw new Error(NOT_AUTHENTICATED);
  const headers = new Headers(init.headers);
  headers.set('Authorization', `Bearer ${credentials.accessToken}`);
  const response = await cloudFetch(url, { ...init, headers });
  if (!response.ok) throw new Error(`[google-drive] ${init.method ?? 'GET'} ${url} → ${response.status} ${await response.text()}`);
  return response;
}

/** A multipart/related upload body: the metadata as JSON, then the file's bytes. */
export function buildMultipartBody(boundary: string, metadata: { name: string; parents: string[] }, bytes: Uint8Array): Uint8Array {
  const encoder = new TextEncoder();
  const head = encoder.encode(
    `--${boundary}\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n${JSON.stringify(metadata)}\r\n` +
      `--${boundary}\r\nContent-Type: application/octet-stream\r\n\r\n`,
  );
  const tail = encoder.encode(`\r\n--${boundary}--`);
  const body = new Uint8Array(head.length + bytes.length + tail.length);
  body.set(head, 0);
  body.set(bytes, head.length);
  body.set(tail, head.length + bytes.length);
  return body;
}

interface DriveFile {
  id: string;
  name: string;
  size?: string;
  modifiedTime?: string;
}

interface DriveList {
  files?: DriveFile[];
  nextPageToken?: string;
}

function toCloudFile(f: DriveFile): CloudFile {
  const size = Number(f.size);
  return {
    id: f.id,
    name: f.name,
    size: f.size !== undefined && Number.isFinite(size) ? size : 0,
    modifiedAt: f.modifiedTime ?? new Date().toISOString(),
  };
}

export class GoogleDriveProvider implements CloudProvider {
  readonly id = 'google-drive';
  credentials: CloudCredentials | null = null;

  constructor(readonly settings: GoogleDriveSettings) {}

  private get api(): string {
    return `${this.settings.hosts.api}/drive/v3`;
  }

  private get upload(): string {
    return `${this.settings.hosts.api}/upload/drive/v3`;
  }

  private get tokenUrl(): string {
    return `${this.settings.hosts.token}/token`;
  }

  private withSecret(fields: [string, string][]): [string, string][] {
    return this.settings.clientSecret ? [...fields, ['client_secret', this.settings.clientSecret]] : fields;
  }

  async authenticate(): Promise<CloudCredentials> {
    const verifier = createCodeVerifier();
    const query = new URLSearchParams([
      ['client_id', this.settings.clientId],
      ['redirect_uri', this.settings.redirectUri],
      ['response_type', 'code'],
      ['scope', GOOGLE_DRIVE_SCOPE],
      ['access_type', 'offline'],
      ['prompt', 'consent'],
      ['code_challenge', await createCodeChallenge(verifier)],
      ['code_challenge_method', 'S256'],
      ['state', createOAuthState()],
    ]);
    const code = await this.settings.openAuthUrl(`${this.settings.hosts.auth}/o/oauth2/v2/auth?${query}`);
    this.credentials = await requestTokens(
      this.tokenUrl,
      this.withSecret([
        ['grant_type', 'authorization_code'],
        ['code', code],
        ['client_id', this.settings.clientId],
        ['code_verifier', verifier],
        ['redirect_uri', this.settings.redirectUri],
      ]),
      '[google-drive] échange code → token KO : ',
    );
    return this.credentials;
  }

  async refreshAccessToken(refreshToken: string): Promise<CloudCredentials> {
    this.credentials = await requestTokens(
      this.tokenUrl,
      this.withSecret([
        ['grant_type', 'refresh_token'],
        ['refresh_token', refreshToken],
        ['client_id', this.settings.clientId],
      ]),
      '[google-drive] refresh KO : ',
      refreshToken,
    );
    return this.credentials;
  }

  setCredentials(credentials: CloudCredentials): void {
    this.credentials = credentials;
  }

  async ensureSyncFolder(): Promise<string> {
    const search = new URLSearchParams({
      q: `name = '${escapeDriveQueryValue(GOOGLE_SYNC_FOLDER_NAME)}' and mimeType = '${GOOGLE_FOLDER_MIME_TYPE}' and trashed = false`,
      fields: 'files(id,name)',
    });
    const found = (await (await driveFetch(this.credentials, `${this.api}/files?${search}`)).json()) as DriveList;
    if (found.files && found.files.length > 0) return found.files[0].id;
    const created = await driveFetch(this.credentials, `${this.api}/files?fields=id`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: GOOGLE_SYNC_FOLDER_NAME, mimeType: GOOGLE_FOLDER_MIME_TYPE }),
    });
    return ((await created.json()) as { id: string }).id;
  }

  async listFiles(folderId: string): Promise<CloudFile[]> {
    const files: CloudFile[] = [];
    let pageToken = '';
    do {
      const query = new URLSearchParams({
        q: `'${escapeDriveQueryValue(folderId)}' in parents and trashed = false`,
        // Drive answers only the fields named: without nextPageToken, a long folder would end after
        // its first page.
        fields: `nextPageToken,${FILE_FIELDS}`,
        pageSize: PAGE_SIZE,
      });
      if (pageToken) query.set('pageToken', pageToken);
      const page = (await (await driveFetch(this.credentials, `${this.api}/files?${query}`)).json()) as DriveList;
      for (const f of page.files ?? []) files.push(toCloudFile(f));
      pageToken = typeof page.nextPageToken === 'string' ? page.nextPageToken : '';
    } while (pageToken);
    return files;
  }

  async readFile(fileId: string): Promise<Uint8Array> {
    const response = await driveFetch(this.credentials, `${this.api}/files/${encodeURIComponent(fileId)}?alt=media`);
    return new Uint8Array(await response.arrayBuffer());
  }

  async writeFile(folderId: string, name: string, bytes: Uint8Array): Promise<string> {
    const same = (await this.listFiles(folderId)).filter((f) => f.name === name);
    if (same.length > 0) {
      const [first, ...others] = same;
      await driveFetch(this.credentials, `${this.upload}/files/${encodeURIComponent(first.id)}?uploadType=media`, {
        method: 'PATCH',
        body: bytes as BodyInit,
      });
      for (const extra of others) {
        // A duplicate left behind is harmless: the next write of the name removes it again.
        await this.deleteFile(extra.id).catch(() => undefined);
      }
      return first.id;
    }
    const boundary = `mrbuBoundary${Math.random().toString(36).slice(2)}`;
    const created = await driveFetch(this.credentials, `${this.upload}/files?uploadType=multipart&fields=id`, {
      method: 'POST',
      headers: { 'Content-Type': `multipart/related; boundary=${boundary}` },
      body: buildMultipartBody(boundary, { name, parents: [folderId] }, bytes) as BodyInit,
    });
    return ((await created.json()) as { id: string }).id;
  }

  async deleteFile(fileId: string): Promise<void> {
    if (!this.credentials) throw new Error('[google-drive] non authentifié');
    const response = await cloudFetch(`${this.api}/files/${encodeURIComponent(fileId)}`, {
      method: 'DELETE',
      headers: { Authorization: `Bearer ${this.credentials.accessToken}` },
    });
    if (response.ok || response.status === 404) return;
    throw new Error(`[google-drive] DELETE ${fileId} → ${response.status} ${await response.text()}`);
  }
}
