import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { closeJournal, openJournal } from '../test/journal';
import { addDays, toIsoDate } from '../app/dates';
import { listLatestPlanning, loadLatestDayPlanning, recentActiviteIds, saveDayPlanning, savePlanningResult } from './planningRepo';
import type { JourPlanifie, PlagePlanifiee, ResultatPlanning, StatistiquesPlanning } from './records';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

const STATS: StatistiquesPlanning = { totalActivitesPlanifiees: 1, totalPlagesOuvertes: 2, repartitionThemes: { langage: 1 }, dureeMinutesActivites: 30, joursAvecExterieur: 0 };

function plageAvec(activiteId?: string): PlagePlanifiee {
  return {
    plageHoraireId: 3,
    heureDebut: '09:30',
    heureFin: '10:30',
    type: 'activite_dirigee',
    nom: 'activité du matin',
    ...(activiteId
      ? { activite: { activiteId, titre: activiteId, themes: ['langage'], enfantsConcernes: [1], duree: 30, materielRequis: [], raisonsDuChoix: ['thème langage'] } }
      : {}),
  };
}

/** A run of `n` days from `debut`, each day holding one activity named after its date. */
function resultat(debut: string, n: number): ResultatPlanning {
  const [y, m, d] = debut.split('-').map(Number);
  const joursPlanifies: JourPlanifie[] = Array.from({ length: n }, (_, i) => {
    const date = toIsoDate(addDays(new Date(y, m - 1, d), i));
    return { date, plages: [plageAvec(`A-${date}`)] };
  });
  return { joursPlanifies, statistiques: STATS, alertes: [] };
}

const sql = async (query: string, values: unknown[] = []) => (await getDb()).select<Record<string, unknown>>(query, values);
const exec = async (query: string, values: unknown[] = []) => (await getDb()).execute(query, values);
const enregistrer = (date: string, plagesJson: string, generation: string) =>
  exec('INSERT INTO planning (date, profil_id, plages_json, date_generation) VALUES ($1, 1, $2, $3)', [date, plagesJson, generation]);
const activitesDe = (jour: JourPlanifie | undefined) => jour?.plages.map((p) => p.activite?.activiteId);

beforeEach(async () => {
  await exec('DELETE FROM planning');
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-03-02T07:00:00.000Z'));
});
afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  await closeJournal();
});

describe('saving a run', { timeout: 60000 }, () => {
  it('writes one row per day under one time and journals each day by its date', async () => {
    await openJournal('device-a');
    await savePlanningResult(4, resultat('2026-03-02', 15), { source: 'planning-page' });
    const rows = await sql('SELECT date, profil_id, plages_json, statistiques_json, contexte_json, date_generation FROM planning ORDER BY id');
    expect(rows).toHaveLength(15);
    expect(new Set(rows.map((r) => r.date_generation))).toEqual(new Set(['2026-03-02T07:00:00.000Z']));
    expect(rows.every((r) => r.statistiques_json === JSON.stringify(STATS) && r.contexte_json === '{"source":"planning-page"}')).toBe(true);
    expect(rows[0].plages_json).toBe(JSON.stringify([plageAvec('A-2026-03-02')]));
    const ops = await sql('SELECT table_name, row_id, op, payload_json, row_updated_at FROM sync_operations ORDER BY id');
    expect(ops.map((o) => o.row_id)).toEqual(rows.map((r) => r.date));
    expect(ops[0]).toEqual({
      table_name: 'planning',
      row_id: '2026-03-02',
      op: 'update',
      payload_json: JSON.stringify({ date: '2026-03-02', profil_id: 4, plages: [plageAvec('A-2026-03-02')] }),
      row_updated_at: '2026-03-02T07:00:00.000Z',
    });
  });

  it('on a clock behind the plan held, stores the edit after it, under the time its journal entry carries', async () => {
    await openJournal('device-a');
    // The 3rd's plan came from a computer whose clock runs an hour ahead of this one; the 4th's
    // row state is later still than its plan (a deletion that came from such a device).
    await enregistrer('2026-03-03', JSON.stringify([plageAvec('ailleurs')]), '2026-03-02T08:00:00.000Z');
    await exec(
      `INSERT INTO sync_row_state (table_name, sync_id, local_id, row_updated_at, deleted)
       VALUES ('planning', '2026-03-04', '2026-03-04', '2026-03-02T09:00:00.000Z', 1)`,
    );
    await saveDayPlanning(1, '2026-03-03', [plageAvec('ici')]);
    await savePlanningResult(1, resultat('2026-03-03', 2), {});
    expect(activitesDe((await loadLatestDayPlanning('2026-03-03'))?.jour)).toEqual(['A-2026-03-03']);
    const rows = await sql("SELECT date, date_generation FROM planning WHERE date_generation > '2026-03-02T08:00:00.000Z' ORDER BY id");
    expect(rows).toEqual([
      { date: '2026-03-03', date_generation: '2026-03-02T08:00:00.001Z' },
      { date: '2026-03-03', date_generation: '2026-03-02T08:00:00.002Z' },
      { date: '2026-03-04', date_generation: '2026-03-02T09:00:00.001Z' },
    ]);
    const ops = await sql('SELECT row_id, row_updated_at FROM sync_operations ORDER BY id');
    expect(ops).toEqual(rows.map((r) => ({ row_id: r.date, row_updated_at: r.date_generation })));
  });

  it('prunes only superseded generations older than a week', async () => {
    vi.setSystemTime(new Date('2026-02-20T07:00:00.000Z'));
    await savePlanningResult(1, resultat('2026-02-20', 30), {});
    vi.setSystemTime(new Date('2026-02-27T08:00:00.000Z')); // 7 days and 1 hour later
    await saveDayPlanning(1, '2026-03-10', [plageAvec('recent')]);
    vi.setSystemTime(new Date('2026-03-02T07:00:00.000Z'));
    await savePlanningResult(1, resultat('2026-03-02', 7), {});
    const compte = async () =>
      Object.fromEntries((await sql('SELECT date, count(*) AS n FROM planning GROUP BY date')).map((r) => [r.date, r.n]));
    let n = await compte();
    expect(Object.keys(n)).toHaveLength(30);
    // 10 March's first plan was superseded over a week ago: gone. The old run stays the plan of
    // the dates the new run does not cover, and its rows under the new run wait for the next run.
    expect(n['2026-03-10']).toBe(1);
    expect(activitesDe((await loadLatestDayPlanning('2026-03-10'))?.jour)).toEqual(['recent']);
    expect(activitesDe((await loadLatestDayPlanning('2026-03-12'))?.jour)).toEqual(['A-2026-03-12']);
    expect(n['2026-03-05']).toBe(2);
    await savePlanningResult(1, resultat('2026-03-02', 1), {});
    n = await compte();
    expect([n['2026-03-02'], n['2026-03-05'], n['2026-03-08'], n['2026-03-12']]).toEqual([2, 1, 1, 1]);
    expect((await loadLatestDayPlanning('2026-03-05'))?.date_generation).toBe('2026-03-02T07:00:00.000Z');
  });

  it('stores and journals nothing when an insert fails', async () => {
    await savePlanningResult(1, resultat('2026-01-01', 3), {});
    vi.setSystemTime(new Date('2026-03-20T07:00:00.000Z'));
    await savePlanningResult(1, resultat('2026-01-01', 1), {});
    await openJournal('device-a');
    await exec(
      "CREATE TRIGGER planning_limite BEFORE INSERT ON planning WHEN (SELECT count(*) FROM planning) >= 9 BEGIN SELECT RAISE(ABORT, 'planning full'); END",
    );
    try {
      const avant = await sql('SELECT * FROM planning ORDER BY id');
      await expect(savePlanningResult(1, resultat('2026-03-20', 15), {})).rejects.toThrow(/planning full/);
      expect(await sql('SELECT * FROM planning ORDER BY id')).toEqual(avant); // nor was the old generation pruned
      expect(await sql('SELECT count(*) AS n FROM sync_operations')).toEqual([{ n: 0 }]);
    } finally {
      await exec('DROP TRIGGER planning_limite');
    }
  });
});

describe('reading plans', { timeout: 60000 }, () => {
  it('gives each date its newest row, ties to the greater id, a day off as an empty list', async () => {
    await openJournal('device-a');
    await savePlanningResult(2, resultat('2026-03-02', 3), {});
    vi.setSystemTime(new Date('2026-03-02T08:00:00.000Z'));
    await saveDayPlanning(5, '2026-03-03', []);
    await saveDayPlanning(5, '2026-03-04', [plageAvec('X')]);
    await enregistrer('2026-03-05', JSON.stringify([plageAvec('first')]), '2026-03-01T00:00:00.000Z');
    await enregistrer('2026-03-05', JSON.stringify([plageAvec('second')]), '2026-03-01T00:00:00.000Z');
    const plans = await listLatestPlanning('2026-03-02', '2026-03-05');
    expect(plans.map((p) => [p.date, p.profil_id, activitesDe(p.jour)])).toEqual([
      ['2026-03-02', 2, ['A-2026-03-02']],
      ['2026-03-03', 5, []],
      ['2026-03-04', 5, ['X']],
      ['2026-03-05', 1, ['second']],
    ]);
    expect(plans[1]).toMatchObject({ jour: { date: '2026-03-03', plages: [] }, date_generation: '2026-03-02T08:00:00.000Z' });
    expect(activitesDe((await loadLatestDayPlanning('2026-03-05'))?.jour)).toEqual(['second']);
    expect(await loadLatestDayPlanning('2026-03-06')).toBeNull();
    const ops = await sql("SELECT row_id, payload_json FROM sync_operations WHERE row_id = '2026-03-03'");
    expect(ops.map((o) => o.payload_json)).toEqual([expect.any(String), '{"date":"2026-03-03","profil_id":5,"plages":[]}']);
  });

  it('skips a current row that cannot be read, and its date reads as unplanned', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const valide = JSON.stringify([plageAvec('ok')]);
    const mauvais = [
      '{not json',
      '{"plageHoraireId":1}',
      JSON.stringify([{ ...plageAvec(), plageHoraireId: '3' }]),
      JSON.stringify([{ ...plageAvec(), heureDebut: 930 }]),
      JSON.stringify([{ ...plageAvec('y'), activite: { activiteId: 'y', titre: 'y', themes: 'langage', enfantsConcernes: [], materielRequis: [], raisonsDuChoix: [] } }]),
      JSON.stringify([{ ...plageAvec(), activite: { titre: 'sans id', themes: [], enfantsConcernes: [], materielRequis: [], raisonsDuChoix: [] } }]),
      JSON.stringify([{ ...plageAvec('z'), activite: { activiteId: 'z', titre: 'z', themes: [], enfantsConcernes: [], materielRequis: [], raisonsDuChoix: [], enfantsAPart: [{ id: '2', raison: 'age' }] } }]),
    ];
    for (const [i, json] of mauvais.entries()) {
      const date = `2026-03-1${i}`;
      await enregistrer(date, valide, '2026-03-01T00:00:00.000Z');
      await enregistrer(date, json, '2026-03-01T01:00:00.000Z');
    }
    await enregistrer('2026-03-19', valide, '2026-03-01T00:00:00.000Z');
    expect((await listLatestPlanning('2026-03-10', '2026-03-19')).map((p) => p.date)).toEqual(['2026-03-19']);
    expect(await loadLatestDayPlanning('2026-03-10')).toBeNull();
    expect(errors.mock.calls.every(([line]) => String(line).startsWith('[planning.repo]'))).toBe(true);
    expect(errors).toHaveBeenCalledTimes(mauvais.length + 1);
    expect(await recentActiviteIds('2026-03-20')).toEqual(new Set(['ok']));
  });

  it('collects the activities of the 30 days before a date', async () => {
    const jour = (date: string, ...ids: string[]) => enregistrer(date, JSON.stringify(ids.map((id) => plageAvec(id)).concat(plageAvec())), '2026-01-01T00:00:00.000Z');
    await jour('2026-02-28', 'trop-tot');
    await jour('2026-03-01', 'premier', 'double');
    await jour('2026-03-15', 'double');
    await jour('2026-03-30', 'dernier');
    await jour('2026-03-31', 'le-jour-meme');
    await enregistrer('2026-03-15', JSON.stringify([plageAvec('remplace')]), '2025-12-31T00:00:00.000Z');
    expect([...(await recentActiviteIds('2026-03-31'))].sort()).toEqual(['dernier', 'double', 'premier']);
  });
});
