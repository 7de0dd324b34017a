// Sync benchmarks, as ratios measured in the same run:
// - merging N remote operations (one file: conflict rule, merger, its writes sent in batches)
//   against inserting the same rows directly through the bridge in one transaction, one call per
//   row, and in one batched statement (goal for 10,000: at most 10× the batched insert, the median
//   of rounds of the two in turn), for
//   N = 1,000 and 10,000 (the growth shows whether the merge stays linear), with the number of host
//   calls the merge made;
// - seeding a large library (6 children, 300 materials, 1,000 daily reports, 4,000 ratings) for a
//   device that joins, against inserting the same rows directly through the bridge, one call per
//   row (goal ≤ 2×) and in one batched statement per table (goal ≤ 10×);
// - enciphering and deciphering a segment against raw AES-GCM on the same bytes.
import { afterAll, beforeAll, it } from 'vitest';
import { closeDb, getDb, setSettings, unjournaled, withTransaction as inTransaction, type Transaction } from '../ui/db';
import {
  RepoMergeHandler,
  SyncEngine,
  _resetPairingActiveCache,
  decryptSegment,
  encodeJournalEntries,
  encryptSegment,
  importJournalKey,
  seedExistingRowsForSync,
  type JournalEntry,
} from '../ui/sync/testing';
import { MemoryCloud } from '../ui/test/memoryCloud';
import { median, verdict } from './verdict.mjs';
import { startTestHost, type TestHost } from '../ui/test/hostBridge';

// The baselines write the rows as a plain program would, without the journal.
const withTransaction = <T>(fn: (tx: Transaction) => Promise<T>) => inTransaction((tx) => fn(unjournaled(tx, 'a benchmark baseline')));

const D = 'dddddddd-0000-4000-8000-000000000000';
const E = 'eeeeeeee-0000-4000-8000-000000000000';
let host: TestHost;
// Rounds of the merge and the batched insert in turn behind the merge's ratio.
const MERGE_ROUNDS = 5;

beforeAll(async () => {
  host = await startTestHost();
  await setSettings('sync.device_uuid', D);
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});

const entries = (n: number, offset: number): JournalEntry[] =>
  Array.from({ length: n }, (_, i) => ({
    sourceId: i + 1,
    tableName: 'materiel',
    rowId: `${E}:${offset + i}`,
    op: 'insert',
    rowUpdatedAt: '2025-03-01T10:00:00.000Z',
    payload: { id: offset + i, nom: `Objet ${offset + i}`, themes: ['nature'], lieu: 'salle', date_creation: '2025-03-01T10:00:00.000Z' },
  }));

type Ipc = { invoke: (cmd: string, args?: unknown) => Promise<unknown> };

/** `fn`'s result and the number of host calls it made. */
async function countingCalls<T>(fn: () => Promise<T>): Promise<{ result: T; count: number }> {
  const ipc = (globalThis as unknown as { window: { __MIRABOU_IPC__: Ipc } }).window.__MIRABOU_IPC__;
  const send = ipc.invoke;
  let count = 0;
  ipc.invoke = (cmd, args) => {
    count += 1;
    return send.call(ipc, cmd, args);
  };
  try {
    return { result: await fn(), count };
  } finally {
    ipc.invoke = send;
  }
}

async function time(fn: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await fn();
  return performance.now() - start;
}

it('merge against direct inserts', async () => {
  const engine = new SyncEngine({ cloud: new MemoryCloud(), thisDeviceUuid: D, merger: new RepoMergeHandler(D), keyring: null });
  const db = await getDb();
  const lines: string[] = [];
  let offset = 0;
  const fresh = (n: number) => entries(n, (offset += n));
  // Each side starts from the same tables: what a round wrote is deleted, untimed, after it.
  const clear = async () => {
    await db.execute('DELETE FROM materiel');
    await db.execute("DELETE FROM sync_row_state WHERE table_name = 'materiel'");
  };
  const batchedInsert = (n: number) => {
    const rows = fresh(n).map((e) => {
      const p = e.payload as Record<string, unknown>;
      return [p.nom, JSON.stringify(p.themes), p.lieu, p.date_creation];
    });
    return time(() =>
      withTransaction((tx) =>
        tx.execute(
          `INSERT INTO materiel (nom, themes_json, lieu, date_creation)
           SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]'), json_extract(value, '$[2]'), json_extract(value, '$[3]')
           FROM json_each($1)`,
          [JSON.stringify(rows)],
        ),
      ),
    );
  };
  const merge = (n: number) => {
    const batch = fresh(n);
    return countingCalls(() => time(() => engine.applyEntries(batch, E)));
  };
  for (const n of [1000, 10000]) {
    const calls = await merge(n);
    await clear();
    const batch = fresh(n);
    const direct = await time(() =>
      withTransaction(async (tx) => {
        for (const e of batch) {
          const p = e.payload as Record<string, unknown>;
          await tx.execute('INSERT INTO materiel (nom, themes_json, lieu, date_creation) VALUES ($1, $2, $3, $4)', [
            p.nom, JSON.stringify(p.themes), p.lieu, p.date_creation,
          ]);
        }
      }),
    );
    await clear();
    // The ratio to one batched insert, from rounds of the two in turn.
    const merged: number[] = [];
    const batched: number[] = [];
    for (let round = 0; round < MERGE_ROUNDS; round++) {
      merged.push((await merge(n)).result);
      await clear();
      batched.push(await batchedInsert(n));
      await clear();
    }
    lines.push(
      `merge ${n} remote operations: ${calls.result.toFixed(0)} ms in ${calls.count} host calls = ${(calls.result / direct).toFixed(2)}× direct inserts (${direct.toFixed(0)} ms)`,
    );
    const ratio = median(merged.map((m, i) => m / batched[i]));
    lines.push(
      `merge ${n} remote operations against one batched insert (median of ${MERGE_ROUNDS} interleaved rounds, ${median(merged).toFixed(0)} ms against ${median(batched).toFixed(0)} ms): ` +
        (n === 10000 ? verdict(ratio, 10) : `${ratio.toFixed(2)}×`),
    );
  }
  console.log(lines.join('\n'));
});

it('seeding against direct inserts', async () => {
  const db = await getDb();
  for (const t of ['ratings', 'comptes_rendus_jour', 'enfants', 'materiel', 'sync_operations', 'sync_row_state', 'cloud_credentials']) {
    await db.execute(`DELETE FROM ${t}`);
  }
  const at = '2025-03-01T10:00:00.000Z';
  const day = (i: number) => new Date(Date.UTC(2020, 0, 1) + i * 86_400_000).toISOString().slice(0, 10);
  // The library, inserted as the repositories would store it, one statement per row: the baseline.
  const direct = await time(() =>
    withTransaction(async (tx) => {
      for (let c = 1; c <= 6; c++) {
        await tx.execute(
          `INSERT INTO enfants (id, prenom, nom, jours_presence_json, allergies, parent1_nom, parent1_tel, date_creation)
           VALUES ($1, $2, 'Martin', '["lundi","mardi"]', 'lait', 'Parent', '0600000000', $3)`,
          [c, `Enfant ${c}`, at],
        );
      }
      for (let m = 1; m <= 300; m++) {
        await tx.execute('INSERT INTO materiel (nom, themes_json, lieu, notes, date_creation) VALUES ($1, $2, $3, $4, $5)', [
          `Objet ${m}`, '["nature"]', 'salle', 'dans le bac bleu', at,
        ]);
      }
      for (let r = 0; r < 1000; r++) {
        await tx.execute(
          `INSERT INTO comptes_rendus_jour (enfant_id, date, arrivee, depart, repas_appetit, sieste, humeur, mot_libre, created_at, updated_at)
           VALUES ($1, $2, '08:00', '17:30', 'bien', '13:00-15:00', 'joyeux', 'une belle journée', $3, $3)`,
          [(r % 6) + 1, day(Math.floor(r / 6)), at],
        );
      }
      for (let r = 0; r < 4000; r++) {
        await tx.execute(
          'INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value, note, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7)',
          [(r % 6) + 1, day(Math.floor(r / 24)), Math.floor(r / 6) % 4, 'ACT001', 'LOVED', null, at],
        );
      }
    }),
  );
  // The same library again, one batched statement per table: the baseline of the seeding's goal.
  for (const t of ['ratings', 'comptes_rendus_jour', 'enfants', 'materiel']) await db.execute(`DELETE FROM ${t}`);
  const range = (n: number, from = 0) => Array.from({ length: n }, (_, i) => from + i);
  const each = (n: number) => range(n).map((i) => `json_extract(value, '$[${i}]')`).join(', ');
  const batched = await time(() =>
    withTransaction(async (tx) => {
      await tx.execute(
        `INSERT INTO enfants (id, prenom, nom, jours_presence_json, allergies, parent1_nom, parent1_tel, date_creation)
         SELECT ${each(2)}, 'Martin', '["lundi","mardi"]', 'lait', 'Parent', '0600000000', ${"json_extract(value, '$[2]')"} FROM json_each($1)`,
        [JSON.stringify(range(6, 1).map((c) => [c, `Enfant ${c}`, at]))],
      );
      await tx.execute(
        `INSERT INTO materiel (nom, themes_json, lieu, notes, date_creation) SELECT ${each(5)} FROM json_each($1)`,
        [JSON.stringify(range(300, 1).map((m) => [`Objet ${m}`, '["nature"]', 'salle', 'dans le bac bleu', at]))],
      );
      await tx.execute(
        `INSERT INTO comptes_rendus_jour (enfant_id, date, arrivee, depart, repas_appetit, sieste, humeur, mot_libre, created_at, updated_at)
         SELECT ${each(2)}, '08:00', '17:30', 'bien', '13:00-15:00', 'joyeux', 'une belle journée', json_extract(value, '$[2]'),
                json_extract(value, '$[2]') FROM json_each($1)`,
        [JSON.stringify(range(1000).map((r) => [(r % 6) + 1, day(Math.floor(r / 6)), at]))],
      );
      await tx.execute(
        `INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value, note, created_at) SELECT ${each(7)} FROM json_each($1)`,
        [JSON.stringify(range(4000).map((r) => [(r % 6) + 1, day(Math.floor(r / 24)), Math.floor(r / 6) % 4, 'ACT001', 'LOVED', null, at]))],
      );
    }),
  );
  await db.execute(
    "INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at) VALUES ('dropbox', 'x', $1, 'c', 'u')",
    [D],
  );
  _resetPairingActiveCache();
  const seeding = await time(() => seedExistingRowsForSync(true));
  const [{ n }] = await db.select<{ n: number }>('SELECT count(*) AS n FROM sync_operations');
  for (const t of ['ratings', 'comptes_rendus_jour', 'enfants', 'materiel', 'sync_operations', 'sync_row_state', 'cloud_credentials']) {
    await db.execute(`DELETE FROM ${t}`);
  }
  console.log(
    `seed a library of 6 children, 300 materials, 1,000 reports, 4,000 ratings (${n} operations): ${seeding.toFixed(0)} ms\n` +
      `  against direct inserts, one call per row (${direct.toFixed(0)} ms): ${verdict(seeding / direct, 2)}\n` +
      `  against one batched insert per table (${batched.toFixed(0)} ms): ${verdict(seeding / batched, 10)}`,
  );
});

it('segment cipher against raw AES-GCM', async () => {
  const key = await importJournalKey('AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=');
  const text = encodeJournalEntries(entries(5000, 0));
  const iv = new Uint8Array(12);
  const runs = 20;
  let sealed = new Uint8Array();
  const ours = await time(async () => {
    for (let i = 0; i < runs; i++) sealed = await encryptSegment(key, text);
  });
  const raw = await time(async () => {
    for (let i = 0; i < runs; i++) await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, text);
  });
  const rawSealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, text));
  const oursOpen = await time(async () => {
    for (let i = 0; i < runs; i++) await decryptSegment(key, sealed);
  });
  const rawOpen = await time(async () => {
    for (let i = 0; i < runs; i++) await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, key, rawSealed);
  });
  console.log(
    `segment of ${(text.length / 1024 / 1024).toFixed(1)} MiB: encrypt ${(ours / raw).toFixed(2)}× raw AES-GCM, decrypt ${(oursOpen / rawOpen).toFixed(2)}× raw AES-GCM`,
  );
});
