import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startTestHost, type TestHost } from '../test/hostBridge';
import {
  checkpointDb,
  closeDb,
  deleteSettings,
  getDb,
  getSettings,
  queueWrite,
  selfTestDb,
  setSettings,
  unjournaled,
  withTransaction,
} from './index';
import { QUEUE_MAX_STATEMENTS } from './database';
import { settingsModule } from './settings';
import { HEAVY_TEST_MS } from '../test/heavyTest';

let host: TestHost;
let commands: string[] = [];

beforeAll(async () => {
  host = await startTestHost();
  // Record every command the interface sends, to count the loads.
  const ipc = (globalThis as unknown as { window: { __MIRABOU_IPC__: { invoke: (c: string, a?: unknown) => Promise<unknown> } } })
    .window.__MIRABOU_IPC__;
  const send = ipc.invoke.bind(ipc);
  ipc.invoke = (cmd, args) => {
    commands.push(cmd);
    return send(cmd, args);
  };
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});
beforeEach(async () => {
  await closeDb();
  commands = [];
});

const loads = () => commands.filter((c) => c === 'plugin:sql|load').length;

describe('database handle', () => {
  it('is loaded once for concurrent callers, and again after closeDb', async () => {
    const [a, b] = await Promise.all([getDb(), getDb()]);
    expect(a).toBe(b);
    expect(loads()).toBe(1);
    // The migrations ran: the report settings are seeded.
    expect(await getSettings('report.theme_default')).toBe('doux-pastel');
    await closeDb();
    const c = await getDb();
    expect(c).not.toBe(a);
    expect(loads()).toBe(2);
    expect(await c.select('SELECT count(*) AS n FROM _schema_migrations')).toEqual([{ n: 32 }]);
  });

  it('keeps a failed load until closeDb', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const file = join(host.configDir, 'mirabou.db');
    for (const suffix of ['', '-wal', '-shm']) rmSync(file + suffix, { force: true });
    writeFileSync(file, 'x'.repeat(4096));
    const notADatabase = { kind: 'damaged', detail: 'file is not a database' };
    await expect(getDb()).rejects.toMatchObject(notADatabase);
    rmSync(file);
    await expect(getSettings('any')).rejects.toMatchObject(notADatabase);
    await expect(setSettings('any', 'v')).rejects.toMatchObject(notADatabase);
    expect(loads()).toBe(1);

    await closeDb();
    expect(warn).toHaveBeenCalledWith('[db] close failed:', expect.objectContaining(notADatabase));
    warn.mockRestore();
    expect(await getSettings('any')).toBeNull();
    expect(loads()).toBe(2);
  });

  it('answers rows by column name and the execution result', async () => {
    const db = await getDb();
    await db.execute('CREATE TABLE IF NOT EXISTS shape (id INTEGER PRIMARY KEY AUTOINCREMENT, t TEXT, n INTEGER)');
    const first = await db.execute('INSERT INTO shape (t, n) VALUES ($1, $2)', [true, 1]);
    const second = await db.execute('INSERT INTO shape (t, n) VALUES ($1, $2), ($1, $2)', [1, 2.5]);
    expect(second).toEqual({ rowsAffected: 2, lastInsertId: first.lastInsertId + 2 });
    expect(await db.select('SELECT t, n FROM shape WHERE id = $1', [first.lastInsertId])).toEqual([{ t: 'true', n: 1 }]);
    expect(await db.select('SELECT t, n FROM shape WHERE id = $1', [second.lastInsertId])).toEqual([{ t: '1.0', n: 2.5 }]);
    expect(await db.select('SELECT $1 AS a, $2 AS b', ['x'])).toEqual([{ a: 'x', b: null }]);
    await expect(db.execute('INSERT INTO shape (id) VALUES ($1)', [first.lastInsertId])).rejects.toMatchObject({
      kind: 'constraint',
      detail: 'UNIQUE constraint failed: shape.id',
    });
  });

  it('self-tests, checkpoints and closes', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    await selfTestDb();
    const stamp = await getSettings('app_initialized_at');
    expect(stamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(log).toHaveBeenCalledWith('[SQLite self-test] settings table OK:', [{ key: 'app_initialized_at', value: stamp }]);
    log.mockRestore();
    await checkpointDb();
    await closeDb();
    await closeDb(); // nothing stored: nothing happens
    expect(commands.filter((c) => c === 'plugin:sql|close')).toHaveLength(1);
  });
});

describe('settings', () => {
  it('reads, upserts and deletes one row per key', async () => {
    expect(await getSettings('test.missing')).toBeNull();
    await setSettings('test.key', 'first');
    await setSettings('test.key', 'l\'été « deux » 🌳');
    expect(await getSettings('test.key')).toBe('l\'été « deux » 🌳');
    const db = await getDb();
    expect(await db.select("SELECT count(*) AS n FROM settings WHERE key = 'test.key'")).toEqual([{ n: 1 }]);
    await deleteSettings('test.key');
    await deleteSettings('test.key');
    expect(await settingsModule.getSettings('test.key')).toBeNull();
    await db.execute("INSERT INTO settings (key, value) VALUES ('test.null', NULL)");
    expect(await getSettings('test.null')).toBeNull();
  });
});

describe('withTransaction', () => {
  const setup = async () => {
    const db = await getDb();
    await db.execute('CREATE TABLE IF NOT EXISTS tx_rows (v TEXT)');
    await db.execute('DELETE FROM tx_rows');
    await deleteSettings('test.concurrent');
    return db;
  };

  it('commits the statements of fn and answers its result', async () => {
    const db = await setup();
    const n = await withTransaction(async (tx) => {
      await tx.execute('INSERT INTO tx_rows VALUES ($1), ($2)', ['a', 'b']);
      return (await tx.select<{ n: number }>('SELECT count(*) AS n FROM tx_rows'))[0].n;
    });
    expect(n).toBe(2);
    expect(await db.select('SELECT v FROM tx_rows ORDER BY v')).toEqual([{ v: 'a' }, { v: 'b' }]);
  });

  it('keeps a concurrent write out of a rolled-back transaction', async () => {
    const db = await setup();
    const events: string[] = [];
    let concurrent: Promise<void> | undefined;
    const failing = withTransaction(async (tx) => {
      await tx.execute("INSERT INTO tx_rows VALUES ('inside')");
      // Another part of the interface writes while the transaction is open.
      concurrent = setSettings('test.concurrent', 'kept').then(() => void events.push('concurrent write done'));
      await tx.execute("INSERT INTO tx_rows VALUES ('inside too')");
      await new Promise((r) => setTimeout(r, 50));
      events.push('transaction failing');
      throw new Error('boom');
    });
    await expect(failing).rejects.toThrow('boom');
    await concurrent;
    expect(events).toEqual(['transaction failing', 'concurrent write done']);
    expect(await db.select('SELECT count(*) AS n FROM tx_rows')).toEqual([{ n: 0 }]);
    expect(await getSettings('test.concurrent')).toBe('kept');
  });

  it('rejects a getDb() call made inside the transaction instead of hanging, and rolls the transaction back', async () => {
    const db = await setup();
    const logged: unknown[] = [];
    const spy = vi.spyOn(console, 'error').mockImplementation((e: unknown) => void logged.push(e));
    try {
      const mistaken = withTransaction(async (tx) => {
        await tx.execute("INSERT INTO tx_rows VALUES ('inside')");
        // The mistake: a helper that reads through the shared handle, caught by a careless caller.
        await getSettings('test.concurrent').catch(() => null);
        await tx.execute("INSERT INTO tx_rows VALUES ('after')");
      });
      await expect(mistaken).rejects.toThrow(/^\[db\] .*withTransaction/);
    } finally {
      spy.mockRestore();
    }
    expect(logged).toHaveLength(1);
    expect(String((logged[0] as Error).stack)).toContain('getSettings');
    expect(await db.select('SELECT count(*) AS n FROM tx_rows')).toEqual([{ n: 0 }]);
    // The same read through the transaction's executor works.
    const n = await withTransaction(async (tx) => (await tx.select<{ n: number }>('SELECT count(*) AS n FROM tx_rows'))[0].n);
    expect(n).toBe(0);
  }, HEAVY_TEST_MS);

  it('runs concurrent transactions one after the other', async () => {
    const db = await setup();
    const results = await Promise.all(
      ['a', 'b', 'c'].map((v) =>
        withTransaction(async (tx) => {
          await tx.execute('INSERT INTO tx_rows VALUES ($1)', [v]);
          await new Promise((r) => setTimeout(r, 10));
          return tx.select<{ v: string }>('SELECT v FROM tx_rows ORDER BY rowid');
        }),
      ),
    );
    expect(results.map((rows) => rows.map((r) => r.v).join(''))).toEqual(['a', 'ab', 'abc']);
    expect(await db.select('SELECT count(*) AS n FROM tx_rows')).toEqual([{ n: 3 }]);
  });

  it('rolls back when the commit fails, and refuses calls after its end', async () => {
    const db = await setup();
    await db.execute('CREATE TABLE IF NOT EXISTS tx_parent (id INTEGER PRIMARY KEY)');
    await db.execute(
      'CREATE TABLE IF NOT EXISTS tx_child (p INTEGER REFERENCES tx_parent(id) DEFERRABLE INITIALLY DEFERRED)',
    );
    let leaked: { execute: (q: string) => Promise<unknown> } | undefined;
    const outcome = withTransaction(async (tx) => {
      leaked = tx;
      await tx.execute('INSERT INTO tx_child VALUES (42)');
      await tx.execute("INSERT INTO tx_rows VALUES ('x')");
    });
    await expect(outcome).rejects.toMatchObject({ kind: 'constraint', detail: 'FOREIGN KEY constraint failed' });
    expect(await db.select('SELECT (SELECT count(*) FROM tx_child) + (SELECT count(*) FROM tx_rows) AS n')).toEqual([
      { n: 0 },
    ]);
    await expect(leaked!.execute('SELECT 1')).rejects.toThrow('transaction already ended');
  });
});

describe('queued writes', () => {
  const setup = async () => {
    const db = await getDb();
    await db.execute('CREATE TABLE IF NOT EXISTS q_rows (id INTEGER PRIMARY KEY, v TEXT NOT NULL)');
    await db.execute('DELETE FROM q_rows');
    commands = [];
    return db;
  };
  const sent = (cmd: string) => commands.filter((c) => c === `plugin:sql|${cmd}`).length;

  it('go out in one call before the next call of the transaction, which sees them, and before the commit', async () => {
    const db = await setup();
    const seen = await withTransaction(async (tx) => {
      for (let i = 1; i <= 3; i++) await queueWrite(tx, 'INSERT INTO q_rows (id, v) VALUES ($1, $2)', [i, `v${i}`]);
      expect(sent('execute_batch')).toBe(0);
      const rows = await tx.select<{ n: number }>('SELECT count(*) AS n FROM q_rows');
      await queueWrite(tx, "UPDATE q_rows SET v = 'changed' WHERE id = 1");
      const { rowsAffected } = await tx.execute("UPDATE q_rows SET v = v || '!' WHERE v = 'changed'");
      await queueWrite(tx, 'DELETE FROM q_rows WHERE id = 3');
      return { n: rows[0].n, rowsAffected };
    });
    expect(seen).toEqual({ n: 3, rowsAffected: 1 });
    expect(await db.select('SELECT id, v FROM q_rows ORDER BY id')).toEqual([{ id: 1, v: 'changed!' }, { id: 2, v: 'v2' }]);
    // Three batches (before the read, before the update, before the commit); the only single
    // statements are BEGIN, the awaited update and COMMIT.
    expect(sent('execute_batch')).toBe(3);
    expect(sent('execute')).toBe(3);
  });

  it('fail the call that sends them when one is refused, and nothing of the transaction stays', async () => {
    const db = await setup();
    const failing = withTransaction(async (tx) => {
      await tx.execute("INSERT INTO q_rows (id, v) VALUES (1, 'a')");
      await queueWrite(tx, "INSERT INTO q_rows (id, v) VALUES (2, 'b')");
      await queueWrite(tx, 'INSERT INTO q_rows (id, v) VALUES (3, NULL)');
      await tx.select('SELECT 1');
    });
    await expect(failing).rejects.toMatchObject({ kind: 'constraint', detail: 'statement 1: NOT NULL constraint failed: q_rows.v' });
    // At the commit too.
    const atCommit = withTransaction((tx) => queueWrite(tx, 'INSERT INTO q_rows (id, v) VALUES (4, NULL)'));
    await expect(atCommit).rejects.toMatchObject({ kind: 'constraint' });
    expect(await db.select('SELECT count(*) AS n FROM q_rows')).toEqual([{ n: 0 }]);
  });

  it('keep a refused batch to itself: the transaction may go on past it', async () => {
    const db = await setup();
    await withTransaction(async (tx) => {
      await queueWrite(tx, "INSERT INTO q_rows (id, v) VALUES (1, 'a')");
      await tx.execute('SAVEPOINT s');
      await queueWrite(tx, "INSERT INTO q_rows (id, v) VALUES (2, 'b')");
      await queueWrite(tx, "INSERT INTO q_rows (id, v) VALUES (1, 'dup')");
      await expect(tx.execute('RELEASE s')).rejects.toMatchObject({ kind: 'constraint' });
      await tx.execute('ROLLBACK TO s');
      await tx.execute('RELEASE s');
      await queueWrite(tx, "INSERT INTO q_rows (id, v) VALUES (3, 'c')");
    });
    expect(await db.select('SELECT id FROM q_rows ORDER BY id')).toEqual([{ id: 1 }, { id: 3 }]);
  });

  it('send themselves once the queue is full, and run at once outside a transaction', async () => {
    const db = await setup();
    await withTransaction(async (tx) => {
      for (let i = 1; i <= QUEUE_MAX_STATEMENTS + 1; i++) await queueWrite(tx, 'INSERT INTO q_rows (id, v) VALUES ($1, $2)', [i, 'x']);
      expect(sent('execute_batch')).toBe(1);
    });
    expect(await db.select('SELECT count(*) AS n FROM q_rows')).toEqual([{ n: QUEUE_MAX_STATEMENTS + 1 }]);
    commands = [];
    await queueWrite(db, 'DELETE FROM q_rows');
    expect(commands).toEqual(['plugin:sql|execute']);
    expect(await db.select('SELECT count(*) AS n FROM q_rows')).toEqual([{ n: 0 }]);
  });

  it('fill the next batch while a full one runs; its refusal still fails the transaction, and nothing is sent after it', async () => {
    const db = await setup();
    const failing = withTransaction(async (tx) => {
      await queueWrite(tx, 'INSERT INTO q_rows (id, v) VALUES (0, NULL)');
      for (let i = 1; i < QUEUE_MAX_STATEMENTS; i++) await queueWrite(tx, 'INSERT INTO q_rows (id, v) VALUES ($1, $2)', [i, 'x']);
      // The full batch went out without being waited for; the writer goes on.
      for (let i = 0; i < 3; i++) await queueWrite(tx, "INSERT INTO q_rows (id, v) VALUES ($1, 'late')", [QUEUE_MAX_STATEMENTS + i]);
    });
    await expect(failing).rejects.toMatchObject({ kind: 'constraint' });
    expect(sent('execute_batch')).toBe(1);
    expect(await db.select('SELECT count(*) AS n FROM q_rows')).toEqual([{ n: 0 }]);
  });

  it('pass the synced-table rule as a single write does, and only while the transaction is open', async () => {
    await setup();
    let leaked: Parameters<typeof queueWrite>[0] | undefined;
    await withTransaction(async (tx) => {
      leaked = tx;
      await expect(queueWrite(tx, 'DELETE FROM materiel WHERE id = 0')).rejects.toThrow(/refused: a write to the synced table materiel/);
      await queueWrite(unjournaled(tx, 'a test of the rule'), 'DELETE FROM materiel WHERE id = 0');
    });
    expect(sent('execute_batch')).toBe(1);
    await expect(queueWrite(leaked!, "INSERT INTO q_rows (id, v) VALUES (9, 'late')")).rejects.toThrow('transaction already ended');
  });
});
