// The preferences a child's ratings show: themes scored by weight, favourites, and the weeks of
// the period.
import { describe, expect, it } from 'vitest';
import type { Activite } from '../catalogue';
import {
  coupsDeCoeur,
  domainesACreuser,
  domainesPreferes,
  evolutionHebdomadaire,
  scoresParDomaine,
  type NotationLue,
} from './preferencesObservees';

describe('observed preferences', () => {
  const act = (id: string, theme: string): Activite => ({ id, titre: `titre ${id}`, theme_principal: theme }) as Activite;
  const catalogue = [act('a1', 'langage'), act('a2', 'langage'), act('m1', 'musical'), act('s1', 'sensoriel'), act('n1', 'nature')];
  let nextId = 100;
  const r = (activiteId: string, value: string, planningDate = '2026-05-10', note: string | null = null): NotationLue => ({
    id: nextId--, activiteId, value, planningDate, note,
  });

  it('scores themes by weight and keeps only positive ones as preferred', () => {
    const notations = [r('a1', 'LOVED'), r('a2', 'LOVED'), r('a1', 'PASSED'), r('m1', 'OK'), r('m1', 'PASSED'), r('ghost', 'LOVED')];
    expect(scoresParDomaine(notations, catalogue).map((d) => [d.domaine, d.score, d.total])).toEqual([
      ['langage', 3, 3],
      ['musical', 0, 2],
    ]);
    expect(domainesPreferes(notations, catalogue)).toEqual([
      { rank: 1, domaine: 'langage', score: 3, proportion: 1, exemplesTitresActivites: ['titre a1', 'titre a2'] },
    ]);
  });

  it('counts a theme rated loved, ok and passed both as preferred and as one to explore', () => {
    const notations = [r('s1', 'LOVED'), r('s1', 'OK'), r('s1', 'PASSED'), r('a1', 'LOVED'), r('a1', 'LOVED')];
    expect(domainesPreferes(notations, catalogue).map((d) => [d.domaine, d.proportion])).toEqual([
      ['langage', 1],
      ['sensoriel', 0.5],
    ]);
    expect(domainesACreuser(notations, catalogue).map((d) => d.domaine)).toEqual(['sensoriel']);
  });

  it('makes favourites of loved activities and of an ok one with a word, keeping the earliest word', () => {
    const notations = [
      r('n1', 'OK', '2026-05-12', 'adore les feuilles'),
      r('a1', 'LOVED', '2026-05-11'),
      r('a1', 'LOVED', '2026-05-09', 'premier mot'),
      r('a1', 'OK', '2026-05-08'),
      r('m1', 'OK', '2026-05-07'),
      r('ghost', 'LOVED'),
    ];
    expect(coupsDeCoeur(notations, catalogue).map((c) => [c.activite.id, c.lovedCount, c.firstLovedAt, c.firstNote])).toEqual([
      ['a1', 2, '2026-05-09', 'premier mot'],
      ['n1', 0, null, 'adore les feuilles'],
    ]);
  });

  it('splits the period into whole weeks before today, today in none', () => {
    const today = new Date(2026, 4, 31, 10);
    const notations = [r('a1', 'LOVED', '2026-05-31'), r('a1', 'OK', '2026-05-30'), r('a1', 'PASSED', '2026-05-24'), r('a1', 'LOVED', '2026-03-29')];
    const weeks = evolutionHebdomadaire(notations, 60, today);
    expect(weeks).toHaveLength(9);
    expect(weeks[0].weekStart).toBe('2026-03-29');
    expect(weeks.at(-1)).toEqual({ weekStart: '2026-05-24', loved: 0, ok: 1, passed: 1, total: 2 });
    expect(weeks.reduce((n, w) => n + w.total, 0)).toBe(3);
    expect(evolutionHebdomadaire([], 30, today)).toHaveLength(5);
    expect(evolutionHebdomadaire([], 90, today)).toHaveLength(13);
  });
});
