// The sync runner: one cycle from the newest stored connection, refreshing its access token
// first when needed. It runs at start-up and when the sync page asks; there is no timer.
//
// One cycle at a time: a call made while a cycle runs gets that cycle's outcome instead of
// starting another, and a disconnection waits for it, so that nothing lands in the cloud folder
// after the disconnection has cleaned it.
import { deleteSettings, getSettings, setSettings } from '../db';
import { isDesktopRuntime } from '../host';
import { listCloudConnections, loadCloudCredentials, saveCloudCredentials, type CloudConnection } from './cloud/cloudCredentials';
import type { CloudCredentials, CloudProvider } from './cloud/cloudProvider';
import { createBackgroundProvider } from './cloud/cloudProviders';
import { getDeviceUuid } from './journal/deviceIdentity';
import { loadDeviceCryptoKey } from './cloud/deviceKey';
import { getOrCreateJournalKeyBase64, loadJournalKeyring } from './journal/journalKeys';
import { RepoMergeHandler } from './journal/repoMerge';
import { describeSeed, seedExistingRowsForSync } from './journal/seeding';
import { SyncEngine, type SyncProgress, type SyncResult } from './syncEngine';
import { RESEED_PENDING_SETTINGS_KEY } from './syncSettingsKeys';
import { LAST_SYNC_AT_KEY } from './syncStatus';
import { inCloudCycle } from './cloud/cloudRequest';

/** An access token that expires within this margin is refreshed before a cycle. */
export const REFRESH_MARGIN_MS = 60_000;

export interface SyncDeps {
  /** A provider ready for requests for the stored connection (its token refreshed if needed). */
  buildProvider(connection: CloudConnection): Promise<CloudProvider>;
}

export type SyncProgressListener = (progress: SyncProgress) => void;

/**
 * skipped: no connection is stored. failed: no cycle could run, or it counted errors (then
 * `result` holds it); `reconnectNeeded` when the stored tokens are refused or unreadable, which
 * only a new connection mends. done: a cycle without any error.
 */
export type SyncRunOutcome =
  | { status: 'skipped' }
  | { status: 'failed'; result: SyncResult | null; reconnectNeeded: boolean }
  | { status: 'done'; result: SyncResult };

/** The stored tokens can no longer be used: the user has to connect again. */
export class ReconnectNeededError extends Error {
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
    this.name = 'ReconnectNeededError';
  }
}

// A refusal by the token endpoint (revoked or expired grant), as opposed to a network failure
// or a server in trouble, which the next run may get past.
const REFRESH_REFUSED = /refresh KO : (400|401|403)\b/;

function needsRefresh(credentials: CloudCredentials, now: number): boolean {
  if (credentials.accessToken === '') return true;
  if (credentials.expiresAt === '') return false;
  const expires = Date.parse(credentials.expiresAt);
  return Number.isFinite(expires) && expires <= now + REFRESH_MARGIN_MS;
}

/**
 * Gives `provider` the connection's tokens, refreshing them first when the access token is
 * missing or about to expire and a refresh token exists; refreshed tokens are stored at once, so
 * the connection stays the newest. Without a refresh token a stale access token is used as is.
 */
export async function readyProvider(connection: CloudConnection, provider: CloudProvider): Promise<CloudProvider> {
  const stored = connection.credentials;
  if (!needsRefresh(stored, Date.now()) || stored.refreshToken === '') {
    provider.setCredentials(stored);
    return provider;
  }
  let fresh: CloudCredentials;
  try {
    fresh = await provider.refreshAccessToken(stored.refreshToken);
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    if (REFRESH_REFUSED.test(message)) throw new ReconnectNeededError(message, { cause: error });
    throw error;
  }
  const kept = { ...fresh, refreshToken: fresh.refreshToken || stored.refreshToken };
  provider.setCredentials(kept);
  await saveCloudCredentials(await loadDeviceCryptoKey(), {
    provider: connection.provider,
    deviceUuid: connection.deviceUuid,
    folderId: connection.folderId,
    credentials: kept,
  });
  return provider;
}

export const defaultSyncDeps: SyncDeps = {
  buildProvider: async (connection) => readyProvider(connection, await createBackgroundProvider(connection.provider)),
};

/** The newest connection with its tokens; a stored envelope that no longer opens asks for a new connection. */
export async function loadNewestConnection(provider?: string): Promise<CloudConnection | null> {
  const wanted = provider ?? (await listCloudConnections())[0]?.provider;
  if (wanted === undefined) return null;
  const key = await loadDeviceCryptoKey();
  try {
    return await loadCloudCredentials(key, wanted);
  } catch (error) {
    throw new ReconnectNeededError(`[sync] jetons de « ${wanted} » illisibles avec la clé de cet appareil`, { cause: error });
  }
}

/** A sync engine for the newest connection, or null when none is stored. */
export async function loadSyncEngine(deps: SyncDeps = defaultSyncDeps, onProgress?: SyncProgressListener): Promise<SyncEngine | null> {
  const connection = await loadNewestConnection();
  if (!connection) return null;
  const cloud = await deps.buildProvider(connection);
  const thisDeviceUuid = await getDeviceUuid();
  if (isDesktopRuntime()) {
    try {
      await getOrCreateJournalKeyBase64();
    } catch (error) {
      console.warn('[sync] making the journal key at start failed (ignored):', error);
    }
  }
  const keyring = await loadJournalKeyring();
  return new SyncEngine({ cloud, thisDeviceUuid, merger: new RepoMergeHandler(thisDeviceUuid), keyring, onProgress });
}

async function reseedIfAsked(): Promise<void> {
  if ((await getSettings(RESEED_PENDING_SETTINGS_KEY)) !== '1') return;
  try {
    const seeded = await seedExistingRowsForSync(true);
    console.info(`[sync] new device: library queued again (${describeSeed(seeded)})`);
    await deleteSettings(RESEED_PENDING_SETTINGS_KEY);
  } catch (error) {
    console.warn('[sync] sending the library again failed (retried next cycle):', error);
  }
}

async function runCycle(deps: SyncDeps, onProgress: SyncProgressListener): Promise<SyncRunOutcome> {
  let result: SyncResult | null = null;
  try {
    const engine = await loadSyncEngine(deps, onProgress);
    if (!engine) return { status: 'skipped' };
    await reseedIfAsked();
    result = await engine.syncOnce();
    console.info('[sync] cycle done:', result);
    if (result.errorCount > 0) return { status: 'failed', result, reconnectNeeded: false };
    await setSettings(LAST_SYNC_AT_KEY, new Date().toISOString());
    return { status: 'done', result };
  } catch (error) {
    console.warn('[sync] cycle failed (best effort, ignored):', error);
    return { status: 'failed', result, reconnectNeeded: error instanceof ReconnectNeededError };
  }
}

interface RunningCycle {
  outcome: Promise<SyncRunOutcome>;
  listeners: Set<SyncProgressListener>;
}

// Cycles and disconnections take turns, in the order they were asked for. `joinable` is the
// cycle a new call may join: the latest one asked for, until it ends or a disconnection is asked
// for after it (a call made then must see what the disconnection leaves).
let tail: Promise<unknown> = Promise.resolve();
let joinable: RunningCycle | null = null;

function takeTurn<T>(work: () => Promise<T>): Promise<T> {
  const turn = tail.then(work);
  tail = turn.catch(() => undefined);
  return turn;
}

/**
 * Runs one cycle if a connection is stored; never fails. A call made while a cycle runs joins
 * it: it gets its progress from then on and its outcome.
 */
export function runSyncIfConnected(
  deps: SyncDeps = defaultSyncDeps,
  options: { onProgress?: SyncProgressListener } = {},
): Promise<SyncRunOutcome> {
  if (joinable) {
    if (options.onProgress) joinable.listeners.add(options.onProgress);
    return joinable.outcome;
  }
  const listeners = new Set<SyncProgressListener>(options.onProgress ? [options.onProgress] : []);
  const cycle: RunningCycle = { listeners, outcome: Promise.resolve({ status: 'skipped' }) };
  cycle.outcome = takeTurn(() => inCloudCycle(() => runCycle(deps, (p) => listeners.forEach((l) => l(p))))).finally(() => {
    if (joinable === cycle) joinable = null;
  });
  joinable = cycle;
  return cycle.outcome;
}

/**
 * Runs `work` once the cycle under way (if any) has ended, and holds back the cycles asked for
 * meanwhile until it ends: what it removes from the cloud folder cannot be written back behind it.
 */
export function withoutSync<T>(work: () => Promise<T>): Promise<T> {
  joinable = null;
  return takeTurn(work);
}
