// The interface's one database: a lazily loaded handle on "sqlite:mirabou.db" through the host's
// sql commands, the boot self-test, the checkpoint and close used around backups, and the one
// way to run a transaction.
import { invoke } from '../host';
import { DbGate } from './gate';
import { isSyncedTable } from './recordFields';

export const DATABASE_ADDRESS = 'sqlite:mirabou.db';

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export type Row = Record<string, unknown>;

export interface DatabaseHandle {
  /** The address the host loaded. */
  readonly path: string;
  /** Runs the statement(s) with `values` bound to $1..$n. */
  execute(query: string, values?: unknown[]): Promise<ExecuteResult>;
  /** Runs the query; rows are objects keyed by column name. */
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
  /** Closes this address, or every loaded database when `db` is left out. */
  close(db?: string): Promise<boolean>;
}

/** The statements of one transaction (see `withTransaction`). */
export type Transaction = Pick<DatabaseHandle, 'execute' | 'select'>;

/** The settings upsert, shared by `setSettings` and the boot self-test. */
export const UPSERT_SETTING_SQL =
  'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value';

const SELF_TEST_KEY = 'app_initialized_at';

const gate = new DbGate();

// The target of every INSERT, UPDATE, DELETE or REPLACE in a statement text (a text may hold
// several statements). "DO UPDATE SET" names no table and is passed over.
const WRITE_TARGET = /\b(?:INSERT(?:\s+OR\s+\w+)?\s+INTO|REPLACE\s+INTO|UPDATE(?:\s+OR\s+\w+)?|DELETE\s+FROM)\s+["`[]?(\w+)/gi;

/** The first synced table that `query` writes, or null. */
export function syncedTableWrittenBy(query: string): string | null {
  for (const match of query.matchAll(WRITE_TARGET)) {
    const table = match[1].toLowerCase();
    if (isSyncedTable(table)) return table;
  }
  return null;
}

// Test fixtures write rows the way a peer or an older version left them, through the plain
// handle; the test set-up allows that, and the tests of this rule turn it off.
let fixtureWrites = false;

/** Lets plain-handle calls write synced tables (test fixtures only). */
export function _allowFixtureWrites(allowed: boolean): void {
  fixtureWrites = allowed;
}

function refuseSyncedWrite(query: string, plainHandle: boolean): void {
  if (plainHandle && fixtureWrites) return;
  const table = syncedTableWrittenBy(query);
  if (table !== null) {
    throw new Error(
      `[db] refused: a write to the synced table ${table} must go through withSyncedWrites, ` +
        'or through unjournaled() with the reason it stays on this device',
    );
  }
}

// The unchecked execute of each executor, for the writers that may pass (see `unjournaled`).
const rawExecutes = new WeakMap<object, Transaction['execute']>();

/**
 * A write queue holds at most this many statements, or about this much text, before it sends
 * them: the host's batch takes up to 10,000 runs and 64 MiB.
 */
export const QUEUE_MAX_STATEMENTS = 5000;
export const QUEUE_MAX_TEXT = 8 * 1024 * 1024;

/** A statement of a batch, run once for each list of values. */
interface QueuedStatement {
  query: string;
  rows: unknown[][];
}

const textLengthOf = (query: string, values: unknown[]) =>
  values.reduce<number>((n, v) => n + (typeof v === 'string' ? v.length : 0), query.length);

/**
 * The writes of one transaction whose results nobody awaits, sent in one host call when the
 * transaction next speaks to the host (a statement, a read, its commit) or when the queue is full.
 * A batch is all or nothing, so a refused statement fails the call that sends it, and nothing of
 * its batch stays.
 */
class WriteQueue {
  private statements: QueuedStatement[] = [];
  private count = 0;
  private textLength = 0;
  private sending: Promise<void> | null = null;

  constructor(private readonly path: string) {}

  push(query: string, values: unknown[]): Promise<void> {
    const length = textLengthOf(query, values);
    // Alone past the batch's bounds: sent as a statement of its own, after the ones before it.
    if (length >= QUEUE_MAX_TEXT) return this.flush().then(() => sqlExecute(this.path, query, values).then(() => undefined));
    // A run of the same statement (a merge's inserts) travels, and is prepared, once.
    const last = this.statements[this.statements.length - 1];
    if (last?.query === query) last.rows.push(values);
    else this.statements.push({ query, rows: [values] });
    this.count += 1;
    this.textLength += length;
    if (this.count < QUEUE_MAX_STATEMENTS && this.textLength < QUEUE_MAX_TEXT) return Promise.resolve();
    // Full: the batch goes out and the writer goes on filling the next one while the host runs it,
    // waiting only for a batch sent before (at most one is under way while the next fills).
    const earlier = this.sending;
    this.send();
    return earlier ?? Promise.resolve();
  }

  /**
   * Sends what is queued, after the batches under way (one host call after the other keeps their
   * order), and answers once all have run; the first failure among them fails it.
   */
  flush(): Promise<void> {
    this.send();
    const pending = this.sending;
    if (!pending) return Promise.resolve();
    return pending.catch((error: unknown) => {
      if (this.sending === pending) this.sending = null;
      throw error;
    });
  }

  /** Once no batch is under way, whether or not the last one failed: the rollback comes after it. */
  settled(): Promise<void> {
    return (this.sending ?? Promise.resolve()).catch(() => undefined);
  }

  private send(): void {
    if (this.statements.length === 0) return;
    const statements = this.statements;
    this.discard();
    // Not sent after a failed batch: the transaction is rolled back, or back to its savepoint.
    const sent = (this.sending ?? Promise.resolve()).then(() =>
      invoke('plugin:sql|execute_batch', { db: this.path, statements }).then(() => undefined),
    );
    this.sending = sent;
    // A failure is kept for the next call that waits (the transaction's next call at the latest),
    // and forgotten once told, so that the calls after a rollback to a savepoint go out.
    sent.then(
      () => {
        if (this.sending === sent) this.sending = null;
      },
      () => undefined,
    );
  }

  /** Drops what is queued (the transaction is rolled back). */
  discard(): void {
    this.statements = [];
    this.count = 0;
    this.textLength = 0;
  }
}

// The write queue behind each executor of a transaction, and the check its statements pass as
// the executor's own `execute` would.
const writeQueues = new WeakMap<object, { queue: WriteQueue; check: (query: string) => void }>();
// The check of a transaction's unchecked executor: only that the transaction is still open.
const rawChecks = new WeakMap<object, (query: string) => void>();

async function sqlExecute(db: string, query: string, values: unknown[]): Promise<ExecuteResult> {
  const [rowsAffected, lastInsertId] = await invoke('plugin:sql|execute', { db, query, values });
  return { rowsAffected, lastInsertId };
}

async function sqlSelect<T>(db: string, query: string, values: unknown[]): Promise<T[]> {
  // The rows are the caller's to describe: the host answers plain objects, one per row.
  return (await invoke('plugin:sql|select', { db, query, values })) as T[];
}

class Database implements DatabaseHandle {

  constructor(readonly path: string) {
    rawExecutes.set(this, (query, values = []) => gate.shared(() => sqlExecute(this.path, query, values)));
  }

  execute(query: string, values: unknown[] = []): Promise<ExecuteResult> {
    refuseSyncedWrite(query, true);
    return gate.shared(() => sqlExecute(this.path, query, values));
  }

  select<T = Row>(query: string, values: unknown[] = []): Promise<T[]> {
    return gate.shared(() => sqlSelect<T>(this.path, query, values));
  }

  close(db?: string): Promise<boolean> {
    return gate.shared(() => invoke('plugin:sql|close', db === undefined ? {} : { db }));
  }
}

// None, pending, loaded or failed: a failed load is answered again until `closeDb`.
let handle: Promise<DatabaseHandle> | null = null;

/** The shared handle; the first call loads the database (the host applies pending migrations). */
export function getDb(): Promise<DatabaseHandle> {
  handle ??= invoke('plugin:sql|load', { db: DATABASE_ADDRESS }).then((path) => new Database(path));
  return handle;
}

/**
 * Runs `fn` inside one transaction: "BEGIN", then `fn`, then "COMMIT", or "ROLLBACK" when `fn`
 * or the commit fails (the error is passed on). Every other database call of the interface
 * waits until the transaction has ended, so `fn` must make its own calls through `tx`: a call
 * through `getDb()` awaited inside `fn` would wait for the transaction, which waits for it.
 * Such a call gives up after the gate's stall limit with a "[db]" error, and the transaction
 * then rolls back with that error even if `fn` caught it. Writes queued in it (`queueWrite`) are
 * sent before its next call and before the commit; a rollback drops those not sent.
 */
export async function withTransaction<T>(fn: (tx: Transaction) => Promise<T>): Promise<T> {
  const db = await getDb();
  return gate.exclusive(async () => {
    let open = true;
    const guard = () => {
      if (!open) throw new Error('transaction already ended');
    };
    const queue = new WriteQueue(db.path);
    // Straight to the host, after the writes queued before: these calls are the transaction the
    // gate is holding the others for.
    const execute = async (query: string, values: unknown[]) => {
      await queue.flush();
      return sqlExecute(db.path, query, values);
    };
    const tx: Transaction = {
      async execute(query, values = []) {
        guard();
        refuseSyncedWrite(query, false);
        return execute(query, values);
      },
      async select<R = Row>(query: string, values: unknown[] = []) {
        guard();
        await queue.flush();
        return sqlSelect<R>(db.path, query, values);
      },
    };
    rawExecutes.set(tx, async (query, values = []) => {
      guard();
      return execute(query, values);
    });
    writeQueues.set(tx, {
      queue,
      check: (query) => {
        guard();
        refuseSyncedWrite(query, false);
      },
    });
    rawChecks.set(tx, guard);
    gate.takeStall();
    await sqlExecute(db.path, 'BEGIN', []);
    try {
      const result = await fn(tx);
      await queue.flush();
      const stall = gate.takeStall();
      if (stall) throw stall;
      await sqlExecute(db.path, 'COMMIT', []);
      return result;
    } catch (error) {
      queue.discard();
      // A batch still under way would otherwise reach the host after the rollback, outside it.
      await queue.settled();
      await sqlExecute(db.path, 'ROLLBACK', []).catch((e: unknown) => console.warn('[db] rollback failed:', e));
      throw error;
    } finally {
      open = false;
    }
  });
}

/**
 * Where a call runs: inside `withTransaction` the transaction's executor, elsewhere the shared
 * handle. Functions that may be called from inside a transaction take an optional `tx`.
 */
export async function executorOf(tx?: Transaction): Promise<Transaction> {
  return tx ?? getDb();
}

/** `executor` without the synced-table check; for `withSyncedWrites`, which journals each write. */
export function rawExecutor(executor: Transaction): Transaction {
  const execute = rawExecutes.get(executor);
  if (!execute) return executor;
  const raw: Transaction = { execute, select: executor.select.bind(executor) };
  const queued = writeQueues.get(executor);
  if (queued) writeQueues.set(raw, { queue: queued.queue, check: rawChecks.get(executor) ?? (() => undefined) });
  return raw;
}

/**
 * Runs a write whose result the caller does not need. Inside a transaction it is queued and sent
 * with the next ones in one host call, before any other call of that transaction reaches the host
 * (a read sees it) and before the commit; its failure then fails that later call. The synced-table
 * rule checks it here, as `execute` would. Outside a transaction it simply runs.
 */
export async function queueWrite(executor: Transaction, query: string, values: unknown[] = []): Promise<void> {
  const queued = writeQueues.get(executor);
  if (!queued) {
    await executor.execute(query, values);
    return;
  }
  queued.check(query);
  await queued.queue.push(query, values);
}

/** Sends the writes queued in `executor`'s transaction now (a no-op elsewhere). */
export async function flushQueuedWrites(executor?: Transaction): Promise<void> {
  if (executor) await writeQueues.get(executor)?.queue.flush();
}

/**
 * `executor` allowed to write synced tables without journal entries, for the two writers whose
 * changes must not travel: the merge (what it stores came from another device) and a local-only
 * path. `reason` says why, where it is called; an executor that is not one of ours is a test's own
 * and is given back as it is.
 */
export function unjournaled(executor: Transaction, reason: string): Transaction {
  if (reason.trim() === '') throw new Error('[db] an unjournaled write must give its reason');
  return rawExecutor(executor);
}

/** Writes the write-ahead log back into the database file (before a backup reads it). */
export async function checkpointDb(): Promise<void> {
  const db = await getDb();
  try {
    await db.execute('PRAGMA wal_checkpoint(TRUNCATE);');
  } catch (error) {
    console.warn('[db] wal_checkpoint failed:', error);
  }
}

/** Closes the database and forgets the handle, so that the next `getDb` loads the file again. */
export async function closeDb(): Promise<void> {
  const stored = handle;
  if (!stored) return;
  try {
    const db = await stored;
    await db.close();
  } catch (error) {
    console.warn('[db] close failed:', error);
  } finally {
    if (handle === stored) handle = null;
  }
}

/** The boot's first database access: opens (and migrates) the file, then writes and reads a setting. */
export async function selfTestDb(): Promise<void> {
  const db = await getDb();
  await db.execute(UPSERT_SETTING_SQL, [SELF_TEST_KEY, new Date().toISOString()]);
  const rows = await db.select('SELECT key, value FROM settings WHERE key = $1', [SELF_TEST_KEY]);
  console.log('[SQLite self-test] settings table OK:', rows);
}
