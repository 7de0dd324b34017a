// Vitest helper: runs interface code against the real host. Starts the test bridge on fresh data
// folders and installs as `window.__MIRABOU_IPC__` the transport the bridge's page runs: its own
// scripts, so a call is written and its answer read exactly as in the page.
import { readFileSync } from 'node:fs';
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

interface Ipc {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
}

/** The page's transport scripts, in the order the bridge injects them: the call encoding, then its transport. */
export const TRANSPORT_SOURCES: readonly string[] = ['../../host/framework/web/scripts/ipc_common.js', '../../host/testbridge/ipc_bridge.js'].map(
  (path) => readFileSync(new URL(path, import.meta.url), 'utf8'),
);

// Runs the page's scripts against a stand-in window; `wire` is the fetch they call.
function pageTransport(wire: (path: string, init: RequestInit) => Promise<Response>): Ipc {
  const page: { __MIRABOU_IPC__?: Ipc } = {};
  new Function('window', 'fetch', TRANSPORT_SOURCES.join('\n'))(page, wire);
  return page.__MIRABOU_IPC__!;
}

/** Starts a host and makes it the target of `invoke` in this test file. */
export async function startTestHost(env: Record<string, string> = {}): Promise<TestHost> {
  const home = freshHome('mirabou-vitest-');
  let current = await launchBridge(home, env);
  const g = globalThis as unknown as { window?: Record<string, unknown> };
  g.window ??= {};
  // The wire: the bridge's address before the page's path, the token header in place of the page's
  // session cookie.
  const page = pageTransport((path, init) =>
    fetch(new URL(path, current.url), { ...init, headers: { ...(init.headers as Record<string, string>), 'X-Bridge-Token': current.token } }),
  );
  // Unlike the page's frozen one, tests may replace or spy on the transport (two devices swap
  // theirs; a crash is played by failing a call), so it is installed in a plain object.
  g.window.__MIRABOU_IPC__ = { invoke: page.invoke };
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
