// The sync state as the sync page shows it, and the page's actions. One store for the whole
// interface: a cycle started from the page goes on, and its state stays, while the user is
// elsewhere; the page refreshes it each time it is shown.
import { create } from 'zustand';
import { countPendingSyncOperations, listUnresolvedSyncConflicts, type SyncConflict } from './journal/bookkeeping';
import { listCloudConnections } from './cloud/cloudCredentials';
import { disconnectCloud } from './cloudConnection';
import { resolveSyncConflict } from './journal/conflictResolution';
import { seedExistingRowsForSync } from './journal/seeding';
import type { SyncProgress } from './syncEngine';
import { runSyncIfConnected, type SyncRunOutcome } from './syncRunner';
import { countUnreadableSegments, discardUnreadableSegments } from './journal/heldSegments';
import { getLastSyncAt, isEncryptionIncomplete } from './syncStatus';

/** Why the last cycle started from the page did not end well; the page turns it into a text. */
export type SyncFailure = 'sync_failed' | 'reconnect_needed';

export interface SyncState {
  loaded: boolean;
  syncing: boolean;
  connected: boolean;
  provider: string | null;
  folderId: string | null;
  lastSyncAt: string | null;
  pendingOps: number;
  conflicts: SyncConflict[];
  encryptionIncomplete: boolean;
  /** Files of another device refused or corrupt, kept aside until discarded or 30 days old. */
  unreadableFiles: number;
  /** Message of the last failed refresh or action. */
  error: string | null;
  /** The outcome of the last cycle started from the page, when it failed. */
  failure: SyncFailure | null;
  /** Where the cycle under way stands; null when none runs. */
  progress: SyncProgress | null;
}

export interface SyncActions {
  refresh(): Promise<void>;
  syncNow(): Promise<void>;
  resendLibrary(): Promise<void>;
  /** Fails with the deletion's error; the page tells the user. */
  disconnect(): Promise<void>;
  resolveConflict(id: number, choice: 'local' | 'remote'): Promise<void>;
  /** Discards the refused and corrupt files kept aside; fails with the database's error. */
  discardUnreadable(): Promise<void>;
}

const initial: SyncState = {
  loaded: false,
  syncing: false,
  connected: false,
  provider: null,
  folderId: null,
  lastSyncAt: null,
  pendingOps: 0,
  conflicts: [],
  encryptionIncomplete: false,
  unreadableFiles: 0,
  error: null,
  failure: null,
  progress: null,
};

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

function failureOf(outcome: SyncRunOutcome): SyncFailure | null {
  if (outcome.status !== 'failed') return null;
  return outcome.reconnectNeeded ? 'reconnect_needed' : 'sync_failed';
}

export const useSyncStore = create<SyncState & SyncActions>()((set, get) => {
  /** One cycle with its progress shown; joins the cycle already under way (the boot's, say). */
  async function cycle(): Promise<void> {
    const outcome = await runSyncIfConnected(undefined, { onProgress: (progress) => set({ progress }) });
    set({ failure: failureOf(outcome) });
  }

  /** Runs `work` as the page's one sync action, then refreshes; a second one meanwhile does nothing. */
  async function syncAction(work: () => Promise<void>): Promise<void> {
    if (get().syncing) return;
    set({ syncing: true, error: null, progress: null });
    try {
      await work();
    } catch (error) {
      console.error('[sync] page action failed:', error);
      set({ error: messageOf(error) });
    } finally {
      set({ syncing: false, progress: null });
    }
    await get().refresh();
  }

  return {
    ...initial,

    async refresh() {
      try {
        const [connections, lastSyncAt, pendingOps, conflicts, encryptionIncomplete, unreadableFiles] = await Promise.all([
          listCloudConnections(),
          getLastSyncAt(),
          countPendingSyncOperations(),
          listUnresolvedSyncConflicts(),
          isEncryptionIncomplete(),
          countUnreadableSegments(),
        ]);
        const newest = connections[0] ?? null;
        set({
          loaded: true,
          connected: newest !== null,
          provider: newest?.provider ?? null,
          folderId: newest?.folderId ?? null,
          lastSyncAt,
          pendingOps,
          conflicts,
          encryptionIncomplete,
          unreadableFiles,
          error: null,
        });
      } catch (error) {
        console.error('[sync] reading the state failed:', error);
        set({ loaded: true, error: messageOf(error) });
      }
    },

    syncNow: () => syncAction(cycle),

    resendLibrary: () =>
      syncAction(async () => {
        await seedExistingRowsForSync(true);
        await cycle();
      }),

    async disconnect() {
      const provider = get().provider;
      if (provider === null) return;
      await disconnectCloud(provider);
      set({ failure: null });
      await get().refresh();
    },

    async discardUnreadable() {
      await discardUnreadableSegments();
      await get().refresh();
    },

    async resolveConflict(id, choice) {
      try {
        await resolveSyncConflict(id, choice);
      } finally {
        // Settled elsewhere meanwhile, the conflict leaves the page all the same.
        await get().refresh();
      }
    },
  };
});
