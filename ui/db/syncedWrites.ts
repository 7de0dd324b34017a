// The one way to write a synced table. A synced table's rows travel to the other devices, so a
// change that is stored without its journal entry is a change they never see. Every write to one
// goes through `withSyncedWrites`: its insert, update, upsert and delete each take the journal
// entry of the row they change and hand it to the journal sink inside the same transaction, so
// the row and its entry commit together or not at all. The sink is sync's: it registers itself at
// boot (ui/db must not import sync), and it records nothing while this device does not sync.
//
// The executor refuses any other INSERT, UPDATE or DELETE on these tables (see database.ts). Two
// kinds of writer may pass: the merge, which stores what another device sent and must not send it
// back, and a local-only path that names, where it is called, why its change stays here.
import { UPSERT_SETTING_SQL, rawExecutor, withTransaction, type ExecuteResult, type Transaction } from './database';
import { SYNCED_TABLES, type SyncedTable } from './recordFields';

export type SyncOp = 'insert' | 'update' | 'delete';

/** A journal entry: the row a write changed, as the other devices receive it. */
export interface SyncedWrite {
  tableName: string;
  /** The local id, or for the natural-key tables the sync id itself. */
  rowId: number | string;
  op: SyncOp;
  /** The change as a record of values (never JSON text). */
  payload: Record<string, unknown> | null;
  /** The row's last-writer time (ISO 8601); the time of the call when absent or null. */
  rowUpdatedAt?: string | null;
}

/**
 * A write's entry, or a function that builds it once the statement has run (from its result: a new
 * row's id); it is only called when the entry is recorded, for the entries that cost reads. It may
 * answer null only when the statement changed no row.
 */
export type EntrySource = SyncedWrite | ((deviceUuid: string, result: ExecuteResult) => Promise<SyncedWrite | null>);

/** Where the entries go: the write journal, registered by sync at boot. */
export interface JournalSink {
  /** This device's id when it syncs, else null; asked before the transaction opens. */
  open(): Promise<string | null>;
  /** Stores the entry inside `tx`; a failure rolls the write back. */
  record(tx: Transaction, entry: SyncedWrite, deviceUuid: string): Promise<void>;
  /**
   * The time a write of this row stamped `wanted` carries in the journal: `wanted`, or just after
   * the version held here when that one is later.
   */
  stamp(tx: Transaction, tableName: string, rowId: number | string, wanted: string, deviceUuid: string | null): Promise<string>;
}

let sink: JournalSink | null = null;
let warnedNoSink = false;

/** Sets where the entries of synced writes go (sync, at boot). */
export function registerJournalSink(next: JournalSink | null): void {
  sink = next;
}

type Values = Readonly<Record<string, unknown>>;

/** On a conflict of `key`, the columns that take the new row's value, and those set to a value of their own. */
export interface OnConflict {
  key: readonly string[];
  take?: readonly string[];
  set?: Values;
}

/** The writes of one transaction on synced tables, each with its journal entry. */
export interface SyncedWriter {
  /** This device's id when it syncs, else null. */
  readonly deviceUuid: string | null;
  insert(table: SyncedTable, row: Values, entry: EntrySource): Promise<ExecuteResult>;
  /** Inserts `row`, or on a conflict of `conflict.key` changes the row held as `conflict` says. */
  upsert(table: SyncedTable, row: Values, conflict: OnConflict, entry: EntrySource): Promise<ExecuteResult>;
  /** Changes the rows whose columns equal `where`. */
  update(table: SyncedTable, set: Values, where: Values, entry: EntrySource): Promise<ExecuteResult>;
  /** Deletes the rows whose columns equal `where`; the entry is recorded also when none was there. */
  delete(table: SyncedTable, where: Values, entry: EntrySource): Promise<ExecuteResult>;
  /** Stores a setting that travels (one of the shared keys). */
  setSharedSetting(key: string, value: string, entry: EntrySource): Promise<ExecuteResult>;
  /** See `JournalSink.stamp`. */
  stamp(tableName: string, rowId: number | string, wanted: string): Promise<string>;
}

// Identifiers come only from the fixed column lists: a key the table does not have is a bug.
function columnsOf(table: SyncedTable, values: Values): string[] {
  const known: readonly string[] = SYNCED_TABLES[table];
  const columns = Object.keys(values);
  for (const column of columns) {
    if (!known.includes(column)) throw new Error(`[db] ${table} has no synced column "${column}"`);
  }
  return columns;
}

class Statement {
  readonly values: unknown[] = [];
  bind(value: unknown): string {
    this.values.push(value);
    return `$${this.values.length}`;
  }
  whereOf(table: SyncedTable, where: Values): string {
    const columns = columnsOf(table, where);
    if (columns.length === 0) throw new Error(`[db] a synced write on ${table} names no row`);
    return columns.map((c) => (where[c] === null ? `${c} IS NULL` : `${c} = ${this.bind(where[c])}`)).join(' AND ');
  }
}

function insertSql(table: SyncedTable, row: Values, statement: Statement): string {
  const columns = columnsOf(table, row);
  const marks = columns.map((c) => statement.bind(row[c]));
  return `INSERT INTO ${table} (${columns.join(', ')}) VALUES (${marks.join(', ')})`;
}

function conflictSql(table: SyncedTable, conflict: OnConflict, statement: Statement): string {
  const key = columnsOf(table, Object.fromEntries(conflict.key.map((c) => [c, null])));
  const take = columnsOf(table, Object.fromEntries((conflict.take ?? []).map((c) => [c, null])));
  const set = conflict.set ?? {};
  const assignments = [
    ...take.map((c) => `${c} = excluded.${c}`),
    ...columnsOf(table, set).map((c) => `${c} = ${statement.bind(set[c])}`),
  ];
  const action = assignments.length === 0 ? 'DO NOTHING' : `DO UPDATE SET ${assignments.join(', ')}`;
  return ` ON CONFLICT (${key.join(', ')}) ${action}`;
}

/**
 * Runs `fn` in one transaction with a writer bound to it: its writes and their journal entries
 * are stored together, and an entry that cannot be written rolls the writes back. Reads and the
 * writes of other tables go through `tx`. Whether this device syncs, and its id, are asked before
 * the transaction opens, since inside it every read must go through `tx`.
 */
export async function withSyncedWrites<T>(fn: (tx: Transaction, writer: SyncedWriter) => Promise<T>): Promise<T> {
  const journal = sink;
  if (!journal && !warnedNoSink) {
    warnedNoSink = true;
    console.warn('[db] no journal sink registered: synced writes are stored without journal entries');
  }
  const deviceUuid = journal ? await journal.open() : null;
  return withTransaction((tx) => {
    const raw = rawExecutor(tx);
    const run = async (sql: string, values: unknown[], source: EntrySource): Promise<ExecuteResult> => {
      const result = await raw.execute(sql, values);
      if (journal && deviceUuid !== null) {
        const entry = typeof source === 'function' ? await source(deviceUuid, result) : source;
        if (entry) await journal.record(tx, entry, deviceUuid);
        else if (result.rowsAffected > 0) throw new Error('[db] a synced write that changed a row gave no journal entry');
      }
      return result;
    };
    const writer: SyncedWriter = {
      deviceUuid,
      insert(table, row, entry) {
        const statement = new Statement();
        return run(insertSql(table, row, statement), statement.values, entry);
      },
      upsert(table, row, conflict, entry) {
        const statement = new Statement();
        const sql = insertSql(table, row, statement) + conflictSql(table, conflict, statement);
        return run(sql, statement.values, entry);
      },
      update(table, set, where, entry) {
        const statement = new Statement();
        const assignments = columnsOf(table, set).map((c) => `${c} = ${statement.bind(set[c])}`);
        if (assignments.length === 0) throw new Error(`[db] a synced update of ${table} changes no column`);
        const sql = `UPDATE ${table} SET ${assignments.join(', ')} WHERE ${statement.whereOf(table, where)}`;
        return run(sql, statement.values, entry);
      },
      delete(table, where, entry) {
        const statement = new Statement();
        return run(`DELETE FROM ${table} WHERE ${statement.whereOf(table, where)}`, statement.values, entry);
      },
      setSharedSetting(key, value, entry) {
        return run(UPSERT_SETTING_SQL, [key, value], entry);
      },
      async stamp(tableName, rowId, wanted) {
        return journal ? journal.stamp(tx, tableName, rowId, wanted, deviceUuid) : wanted;
      },
    };
    return fn(tx, writer);
  });
}
