// Starts the test bridge on fresh data folders and hands tests its address and token.
import type { ChildProcess } from 'node:child_process';
import { test as base, type Page } from '@playwright/test';
import { freshHome as newHome, launchBridge, stopProcess } from '../ui/test/bridgeProcess';

export { BRIDGE_BIN } from '../ui/test/bridgeProcess';

export interface Bridge {
  url: string;
  token: string;
  home: string;
  process: ChildProcess;
  stop(): Promise<void>;
  invoke(cmd: string, args?: unknown): Promise<{ ok?: unknown; err?: { kind: string; detail: string } }>;
}

export function freshHome(): string {
  return newHome('mirabou-e2e-');
}

export async function startBridge(home = freshHome(), env: Record<string, string> = {}): Promise<Bridge> {
  const { child, url, token } = await launchBridge(home, env);
  return {
    url,
    token,
    home,
    process: child,
    stop: () => stopProcess(child),
    async invoke(cmd, args = {}) {
      const r = await fetch(`${url}/__bridge/invoke`, {
        method: 'POST',
        headers: { 'X-Bridge-Token': token, 'Content-Type': 'application/json' },
        body: JSON.stringify({ cmd, args }),
      });
      return r.json();
    },
  };
}

/** Stores the first-run wizard as completed, so the page boots straight to the application. */
export async function markWizardDone(bridge: Bridge): Promise<void> {
  const db = 'sqlite:mirabou.db';
  for (const [cmd, args] of [
    ['plugin:sql|load', { db }],
    [
      'plugin:sql|execute',
      {
        db,
        query: 'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value',
        values: ['wizard_completed', 'true'],
      },
    ],
  ] as const) {
    const answer = await bridge.invoke(cmd, args);
    if (answer.err !== undefined) throw new Error(`${cmd}: ${answer.err.kind}: ${answer.err.detail}`);
  }
}

const loadedBridges = new WeakSet<Bridge>();

/** Runs one statement on the program's database through the bridge; a SELECT answers its rows. */

export async function sql<T = Record<string, unknown>>(bridge: Bridge, query: string, values: unknown[] = []): Promise<T[]> {
  const db = 'sqlite:mirabou.db';
  const cmd = /^\s*select/i.test(query) ? 'plugin:sql|select' : 'plugin:sql|execute';
  // Loaded when it is not: a load opens the file again, which would end a transaction the page
  // has open at that moment. The page closes the database around a restore.
  const load = async () => {
    const loaded = await bridge.invoke('plugin:sql|load', { db });
    if (loaded.err) throw new Error(loaded.err.detail);
    loadedBridges.add(bridge);
  };
  if (!loadedBridges.has(bridge)) await load();
  let answer = await bridge.invoke(cmd, { db, query, values });
  if (answer.err && /not loaded/.test(answer.err.detail)) {
    await load();
    answer = await bridge.invoke(cmd, { db, query, values });
  }
  if (answer.err) throw new Error(answer.err.detail);
  return answer.ok as T[];
}

/** The plan in force for each stored date: the newest generation of that date, in date order. */
export const currentPlans = (bridge: Bridge) =>
  sql<{ date: string; plages_json: string }>(
    bridge,
    `SELECT p.date, p.plages_json FROM planning p WHERE NOT EXISTS
       (SELECT 1 FROM planning q WHERE q.date = p.date AND (q.date_generation > p.date_generation OR (q.date_generation = p.date_generation AND q.id > p.id)))
     ORDER BY p.date`,
  );

export interface OpenOptions {
  /** Leave the data folder as it is: a fresh one then shows the first-run wizard. */
  asIs?: boolean;
}

/**
 * Opens the interface in the page: the login sets the bridge's cookie, then any path. Unless
 * told otherwise the wizard is marked done first, so the routed application shows.
 */
export async function openApp(page: Page, bridge: Bridge, path = '/', options: OpenOptions = {}): Promise<void> {
  if (!options.asIs) await markWizardDone(bridge);
  await page.goto(`${bridge.url}/__bridge/login?token=${bridge.token}`);
  if (path !== '/') await page.goto(`${bridge.url}${path}`);
}

export const test = base.extend<{ bridge: Bridge }>({
  bridge: async ({}, use) => {
    const bridge = await startBridge();
    await use(bridge);
    await bridge.stop();
  },
});
export { expect } from '@playwright/test';
