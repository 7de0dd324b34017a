import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { closeJournal, openJournal } from '../test/journal';
import { ajouterEvaluation, derniereEvaluation } from './evaluations';
import { ratingRepo } from './ratingRepo';

let host: TestHost;
let enfant: number;
beforeAll(async () => {
  host = await startTestHost();
  const db = await getDb();
  const r = await db.execute(
    "INSERT INTO enfants (prenom, date_naissance, jours_presence_json, date_creation) VALUES ('Léa', '2023-05-10', '[\"lundi\"]', 'x')",
  );
  enfant = r.lastInsertId as number;
});
afterAll(async () => {
  await host.stop();
});

const JOUR = '2026-03-02';
const rows = async (query: string, values: unknown[] = []) => (await getDb()).select<Record<string, unknown>>(query, values);
const ops = () => rows('SELECT row_id, op, payload_json, row_updated_at FROM sync_operations ORDER BY id');

beforeEach(async () => {
  await (await getDb()).execute('DELETE FROM ratings');
  await openJournal('device-a');
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-03-02T09:00:00.000Z'));
});
afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  await closeJournal();
});

describe('rating.repo', { timeout: 60000 }, () => {
  it.each([
    {
      cas: 'a value change keeps the word, the activity and the creation time',
      steps: async () => {
        await ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 4, activiteId: 'ACT001', value: 'OK', note: 'bien' });
        vi.setSystemTime(new Date('2026-03-02T10:00:00.000Z'));
        return ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 4, activiteId: 'ACT099', value: 'LOVED' });
      },
      attendu: { value: 'LOVED', note: 'bien', activiteId: 'ACT001', createdAt: '2026-03-02T09:00:00.000Z', updatedAt: '2026-03-02T10:00:00.000Z' },
      journal: 2,
    },
    {
      cas: 'a null note on upsert clears the word and keeps the value',
      steps: async () => {
        await ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 4, activiteId: 'ACT001', value: 'PASSED', note: 'bof' });
        return ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 4, activiteId: 'ACT001', value: 'PASSED', note: null });
      },
      attendu: { value: 'PASSED', note: null },
      journal: 2,
    },
    {
      cas: 'a word on an unrated child creates "OK"',
      steps: () => ratingRepo.upsertNote(enfant, JOUR, 4, 'ACT001', 'a ri'),
      attendu: { value: 'OK', note: 'a ri', updatedAt: null },
      journal: 1,
    },
    {
      cas: 'a word on a rated child keeps the value',
      steps: async () => {
        await ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 4, activiteId: 'ACT001', value: 'LOVED' });
        return ratingRepo.upsertNote(enfant, JOUR, 4, 'ACT001', 'encore !');
      },
      attendu: { value: 'LOVED', note: 'encore !' },
      journal: 2,
    },
    {
      cas: 'a null word with no rating writes and journals nothing',
      steps: () => ratingRepo.upsertNote(enfant, JOUR, 4, 'ACT001', null),
      attendu: null,
      journal: 0,
    },
    {
      cas: '250 characters are stored as 200',
      steps: () => ratingRepo.upsertNote(enfant, JOUR, 4, 'ACT001', 'x'.repeat(250)),
      attendu: { note: 'x'.repeat(200) },
      journal: 1,
    },
  ])('$cas', async ({ steps, attendu, journal }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const resultat = await steps();
    if (attendu === null) expect(resultat).toBeNull();
    else expect(resultat).toMatchObject(attendu);
    expect(await rows('SELECT id FROM ratings')).toHaveLength(attendu === null ? 0 : 1);
    expect(await ops()).toHaveLength(journal);
  });

  it('journals each write under the rating sync id with the row whole, and a deletion even of nothing', async () => {
    const r = await ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 4, activiteId: 'ACT001', value: 'LOVED', note: 'oui' });
    await ratingRepo.delete(enfant, JOUR, 4);
    await ratingRepo.delete(enfant, JOUR, 7);
    const journal = await ops();
    const syncEnfant = `device-a:${enfant}`;
    expect(journal.map((o) => [o.row_id, o.op])).toEqual([
      [`${syncEnfant}#${JOUR}#4`, 'update'],
      [`${syncEnfant}#${JOUR}#4`, 'delete'],
      [`${syncEnfant}#${JOUR}#7`, 'delete'],
    ]);
    expect(JSON.parse(journal[0].payload_json as string)).toEqual({
      enfant_sync_id: syncEnfant,
      planning_date: JOUR,
      plage_id: 4,
      activite_id: 'ACT001',
      value: 'LOVED',
      note: 'oui',
      created_at: r.createdAt,
    });
    expect(journal[0].row_updated_at).toBe(r.createdAt);
    expect(await rows('SELECT id FROM ratings')).toHaveLength(0);
  });

  it('validates values and dates, and reads a day and a child in their orders', async () => {
    await expect(
      ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 1, activiteId: 'A', value: 'BOF' as never }),
    ).rejects.toThrow('[rating.repo] value invalide : BOF');
    await expect(ratingRepo.upsert({ enfantId: enfant, planningDate: '2026-3-02', plageId: 1, activiteId: 'A', value: 'OK' })).rejects.toThrow(
      '[rating.repo] planningDate format invalide : 2026-3-02',
    );
    await expect(ratingRepo.listForDay('2026-3-02')).rejects.toThrow('[rating.repo] date format invalide : 2026-3-02');
    await ratingRepo.upsertNote(enfant, '2026-3-02', 1, 'A', 'pas rejeté');
    await ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 9, activiteId: 'A', value: 'OK' });
    await ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 2, activiteId: 'A', value: 'OK' });
    await ratingRepo.upsert({ enfantId: enfant, planningDate: '2026-03-05', plageId: 2, activiteId: 'A', value: 'OK' });
    expect((await ratingRepo.listForDay(JOUR)).map((r) => r.plageId)).toEqual([2, 9]);
    // Dates compare as text: the one written without its leading zero sorts after every other.
    expect((await ratingRepo.list(enfant, '2026-03-02')).map((r) => [r.planningDate, r.plageId])).toEqual([
      ['2026-3-02', 1],
      ['2026-03-05', 2],
      [JOUR, 2],
      [JOUR, 9],
    ]);
  });
});

describe('evaluations', { timeout: 60000 }, () => {
  it('the later verdict on an activity and date wins; another date or activity is apart', async () => {
    expect(await derniereEvaluation('ACT001', JOUR)).toBeNull();
    await ajouterEvaluation({ activite_id: 'ACT001', date: JOUR, evaluation: 'super', enfants_concernes: [enfant] });
    vi.setSystemTime(new Date('2026-03-02T11:00:00.000Z'));
    await ajouterEvaluation({ activite_id: 'ACT001', date: JOUR, evaluation: 'pas_adapte', enfants_concernes: [enfant] });
    await ajouterEvaluation({ activite_id: 'ACT002', date: JOUR, evaluation: 'bien', enfants_concernes: [] });
    expect(await derniereEvaluation('ACT001', JOUR)).toMatchObject({
      evaluation: 'pas_adapte',
      enfants_concernes: [enfant],
      date_evaluation: '2026-03-02T11:00:00.000Z',
    });
    expect(await derniereEvaluation('ACT001', '2026-03-03')).toBeNull();
    // Evaluations stay on this computer.
    expect(await ops()).toHaveLength(0);
  });
});
