// Vitest helper: runs interface code against the real host. Starts the test bridge on fresh data
// folders and installs the same `window.__MIRABOU_IPC__` transport the page gets, over HTTP.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export interface TestHost {
  url: string;
  token: string;
  home: string;
  configDir: string; // roaming app-data folder (database)
  dataDir: string; // local app-data folder (photos, exports)
  stop(): Promise<void>;
  /** Stops and starts the bridge again on the same folders. */
  restart(): Promise<void>;
}

const APP_ID = 'fr.mirabou.desktop';
const root = resolve(__dirname, '../..');
const binary = join(root, 'build/host/host/mira-bou-testbridge');

function launch(home: string, env: Record<string, string>): Promise<{ child: ChildProcess; url: string; token: string }> {
  const child = spawn(binary, [], {
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((ok, fail) => {
    let out = '';
    child.stdout!.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const m = out.match(/^MIRABOU_BRIDGE (\S+) (\S+)$/m);
      if (m) ok({ child, url: m[1], token: m[2] });
    });
    child.on('exit', (code) => fail(new Error(`test bridge exited (${code})`)));
  });
}

function encode(cmd: string, args: unknown): string {
  if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
    const view = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    return JSON.stringify({ cmd, bytes: Buffer.from(view).toString('base64') });
  }
  return JSON.stringify({ cmd, args: args ?? {} });
}

/** Starts a host and makes it the target of `invoke` in this test file. */
export async function startTestHost(env: Record<string, string> = {}): Promise<TestHost> {
  const home = mkdtempSync(join(tmpdir(), 'mirabou-vitest-'));
  for (const d of ['config', 'data', 'cache', 'Downloads', 'Documents', 'Desktop', 'Pictures']) mkdirSync(join(home, d));
  let current = await launch(home, env);
  const g = globalThis as unknown as { window?: Record<string, unknown> };
  g.window ??= {};
  g.window.__MIRABOU_IPC__ = {
    async invoke(cmd: string, args?: unknown) {
      const r = await fetch(`${current.url}/__bridge/invoke`, {
        method: 'POST',
        headers: { 'X-Bridge-Token': current.token, 'Content-Type': 'application/json' },
        body: encode(cmd, args),
      });
      if (!r.ok) throw `bridge refused the call (${r.status})`;
      const answer = (await r.json()) as { ok?: unknown; err?: string };
      if ('err' in answer) throw answer.err;
      return answer.ok ?? null;
    },
  };
  const stopChild = async () => {
    if (current.child.exitCode !== null) return;
    const exited = new Promise((r) => current.child.once('exit', r));
    current.child.kill('SIGTERM');
    await exited;
  };
  const host: TestHost = {
    get url() {
      return current.url;
    },
    get token() {
      return current.token;
    },
    home,
    configDir: join(home, 'config', APP_ID),
    dataDir: join(home, 'data', APP_ID),
    stop: stopChild,
    async restart() {
      await stopChild();
      current = await launch(home, env);
    },
  };
  return host;
}
