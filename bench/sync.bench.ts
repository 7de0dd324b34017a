// Sync benchmarks, as ratios measured in the same run:
// - merging N remote operations (one file: conflict rule, merger, savepoint per entry) against
//   inserting the same rows directly through the bridge in one transaction, for N = 1,000 and
//   10,000 (the growth shows whether the merge stays linear);
// - enciphering and deciphering a segment against raw AES-GCM on the same bytes.
import { afterAll, beforeAll, it } from 'vitest';
import { closeDb, getDb, setSettings, withTransaction } from '../ui/db';
import {
  RepoMergeHandler,
  SyncEngine,
  decryptSegment,
  encodeJournalEntries,
  encryptSegment,
  importJournalKey,
  type JournalEntry,
} from '../ui/sync';
import { MemoryCloud } from '../ui/test/memoryCloud';
import { startTestHost, type TestHost } from '../ui/test/hostBridge';

const D = 'dddddddd-0000-4000-8000-000000000000';
const E = 'eeeeeeee-0000-4000-8000-000000000000';
let host: TestHost;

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

async function time(fn: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await fn();
  return performance.now() - start;
}

it('merge against direct inserts', async () => {
  const engine = new SyncEngine({ cloud: new MemoryCloud(), thisDeviceUuid: D, merger: new RepoMergeHandler(D), keyring: null });
  const lines: string[] = [];
  let offset = 0;
  for (const n of [1000, 10000]) {
    const merged = await time(() => engine.applyEntries(entries(n, (offset += n)), E));
    const batch = entries(n, (offset += n));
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
    lines.push(`merge ${n} remote operations: ${merged.toFixed(0)} ms = ${(merged / direct).toFixed(2)}× direct inserts (${direct.toFixed(0)} ms)`);
  }
  const db = await getDb();
  await db.execute('DELETE FROM materiel');
  console.log(lines.join('\n'));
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
