// Starting the test bridge as a child process, shared by the Vitest and Playwright helpers.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

// Both runners start from the repository's root (scripts/test sets MB_ROOT to it).
export const BRIDGE_BIN = resolve(process.env.MB_ROOT ?? process.cwd(), 'build/host/host/mira-bou-testbridge');

export interface BridgeProcess {
  child: ChildProcess;
  url: string;
  token: string;
}

/** A new home folder with the XDG and user folders the program expects. */
export function freshHome(prefix = 'mirabou-test-'): string {
  const home = mkdtempSync(join(tmpdir(), prefix));
  for (const d of ['config', 'data', 'cache', 'Downloads', 'Documents', 'Desktop', 'Pictures']) mkdirSync(join(home, d));
  return home;
}

/** Starts the bridge on `home` and waits for the line that gives its address and token. */
export function launchBridge(home: string, env: Record<string, string> = {}): Promise<BridgeProcess> {
  const child = spawn(BRIDGE_BIN, [], {
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      // Tests never ask the real maker's site: unless a test brings its stand-in, the start-up
      // update check meets a closed loopback port and stays silent.
      MIRABOU_TEST_MAKER_ORIGIN: 'https://127.0.0.1:9',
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
    child.on('error', fail);
    child.on('exit', (code) => fail(new Error(`test bridge exited (${code})`)));
  });
}

/** Ends a child process (the bridge, a local stand-in) and waits until it has exited. */
export async function stopProcess(child: ChildProcess): Promise<void> {
  // A process ended by a signal has no exit code, only the signal.
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await exited;
}

export const stopBridge = stopProcess;
