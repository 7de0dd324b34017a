// Vitest helper: runs interface code against the real host. Starts the test bridge on fresh data
// folders and installs the same `window.__MIRABOU_IPC__` transport the page gets, over HTTP.
import { join } from 'node:path';
import { freshHome, launchBridge, stopProcess } from './bridgeProcess';

export interface TestHost {
  url: string;
  token: string;
  home: string;
  configDir: string; // roaming app-data folder (database)
  dataDir: string; // local app-data folder (photos, exports)
  stop(): Promise<void>;
  /** Stops and starts the bridge again on the same folders. */
  restart(): Promise<void>;
  /** Ends the bridge at once with SIGKILL, as a crash would (no clean-up of any kind). */
  kill(): Promise<void>;
}

const APP_ID = 'fr.mirabou.desktop';
function encode(cmd: string, args: unknown): string {
  if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
    const view = args instanceof ArrayBuffer ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    return JSON.stringify({ cmd, bytes: Buffer.from(view).toString('base64') });
  }
  return JSON.stringify({ cmd, args: args ?? {} });
}

/** Starts a host and makes it the target of `invoke` in this test file. */
export async function startTestHost(env: Record<string, string> = {}): Promise<TestHost> {
  const home = freshHome('mirabou-vitest-');
  let current = await launchBridge(home, env);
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
  const stopChild = () => stopProcess(current.child);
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
      current = await launchBridge(home, env);
    },
    async kill() {
      if (current.child.exitCode !== null || current.child.signalCode !== null) return;
      const exited = new Promise((r) => current.child.once('exit', r));
      current.child.kill('SIGKILL');
      await exited;
    },
  };
  return host;
}
