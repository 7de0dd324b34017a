// Starts the loopback stand-in of Google's and Dropbox's services (tests/fakes/cloud_service.mjs)
// for Vitest and Playwright. `hostEnv(port)` points the test bridge's cloud settings at it, with
// the loopback port of the sign-in's redirect; `hosts` serve providers built by a test itself.
import { spawn } from 'node:child_process';
import { resolve } from 'node:path';
import type { CloudSettings } from '../host';
import type { DropboxHosts, GoogleHosts } from '../sync/testing';

const script = resolve(process.env.MB_ROOT ?? process.cwd(), 'tests/fakes/cloud_service.mjs');

export type CloudHost = 'googleAuth' | 'googleToken' | 'googleApi' | 'dropboxAuth' | 'dropboxApi' | 'dropboxContent';

export interface FakeCloudConfig {
  googleClientId?: string;
  /** When set, Google's token endpoint requires it. */
  googleClientSecret?: string;
  dropboxAppKey?: string;
  /** The most entries one listing page holds. */
  pageSize?: number;
  accessTokenSeconds?: number;
  /** Whether a refresh answer brings a new refresh token. */
  refreshRotates?: boolean;
  /** The service whose authorisation page refuses. */
  deny?: 'google' | 'dropbox' | null;
}

export interface ScriptedCloudFailure {
  host: CloudHost;
  method?: string;
  path?: string;
  status: number;
  body?: string;
  times?: number;
}

export interface RecordedCloudRequest {
  host: CloudHost;
  method: string;
  path: string;
  query: string;
  bearer: boolean;
  contentType?: string;
  dropboxApiArg?: string;
  requestHeaders?: string;
  form?: [string, string][];
  boundary?: string;
}

export interface SeededCloudFile {
  service: 'google' | 'dropbox';
  name: string;
  text?: string;
  base64?: string;
  folder?: boolean;
  parent?: string;
  /** The size listings give, whatever the bytes served. */
  declaredSize?: number;
}

export interface StoredCloudFile {
  id: string;
  name: string;
  size: number;
  parents?: string[];
  mimeType?: string;
}

export interface FakeCloudService {
  addresses: Record<CloudHost, string>;
  google: GoogleHosts;
  dropbox: DropboxHosts;
  /** The test bridge's environment: its cloud settings on the stand-in, the redirect on `loopbackPort`. */
  hostEnv(loopbackPort: number): Record<string, string>;
  configure(config: FakeCloudConfig): Promise<void>;
  fail(...failures: ScriptedCloudFailure[]): Promise<void>;
  expireTokens(): Promise<void>;
  seed(...files: SeededCloudFile[]): Promise<string[]>;
  files(): Promise<{ google: StoredCloudFile[]; dropbox: StoredCloudFile[] }>;
  requests(): Promise<RecordedCloudRequest[]>;
  reset(): Promise<void>;
  stop(): Promise<void>;
}

export async function startFakeCloudService(): Promise<FakeCloudService> {
  const child = spawn(process.execPath, [script], { stdio: ['ignore', 'pipe', 'inherit'] });
  const addresses = await new Promise<Record<CloudHost | 'control', string>>((ok, fail) => {
    let out = '';
    child.stdout!.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const m = out.match(/^MIRABOU_FAKE_CLOUD (.+)$/m);
      if (m) ok(JSON.parse(m[1]));
    });
    child.on('exit', (code) => fail(new Error(`cloud stand-in exited (${code})`)));
  });
  const control = addresses.control;
  const call = async (method: string, path: string, body?: unknown) => {
    const r = await fetch(control + path, { method, body: body === undefined ? undefined : JSON.stringify(body) });
    if (!r.ok) throw new Error(`cloud stand-in refused ${path} (${r.status})`);
    return r.status === 204 ? null : r.json();
  };
  return {
    addresses,
    google: { auth: addresses.googleAuth, token: addresses.googleToken, api: addresses.googleApi },
    dropbox: { auth: addresses.dropboxAuth, api: addresses.dropboxApi, content: addresses.dropboxContent },
    hostEnv(loopbackPort) {
      const settings: Partial<CloudSettings> = {
        googleAuthUrl: addresses.googleAuth,
        googleTokenUrl: addresses.googleToken,
        googleApiUrl: addresses.googleApi,
        dropboxAuthUrl: addresses.dropboxAuth,
        dropboxApiUrl: addresses.dropboxApi,
        dropboxContentUrl: addresses.dropboxContent,
        googleClientIdDesktop: 'test-google-client',
        dropboxAppKey: 'testdropboxkey1',
        loopbackPort,
      };
      return { MIRABOU_TEST_CLOUD: JSON.stringify(settings) };
    },
    configure: (config) => call('POST', '/__control/config', config).then(() => undefined),
    fail: (...failures) => call('POST', '/__control/fail', failures).then(() => undefined),
    expireTokens: () => call('POST', '/__control/expire').then(() => undefined),
    seed: (...files) => call('POST', '/__control/files', files) as Promise<string[]>,
    files: () => call('GET', '/__control/files') as Promise<{ google: StoredCloudFile[]; dropbox: StoredCloudFile[] }>,
    requests: () => call('GET', '/__control/requests') as Promise<RecordedCloudRequest[]>,
    reset: () => call('POST', '/__control/reset').then(() => undefined),
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await exited;
    },
  };
}
