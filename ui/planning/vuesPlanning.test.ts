import { describe, expect, it } from 'vitest';
import type { PlanningDuJour } from './planningRepo';
import type { PlagePlanifiee } from './records';
import { equilibreThemes, semainesDeLaPeriode, themesDuJour } from './vuesPlanning';

function plage(theme?: string, heure = '09:00'): PlagePlanifiee {
  return {
    plageHoraireId: 1,
    heureDebut: heure,
    heureFin: '10:00',
    type: 'activite_dirigee',
    nom: '',
    ...(theme
      ? { activite: { activiteId: `a-${theme}`, titre: theme, themes: [theme, 'nature'], enfantsConcernes: [], duree: 20, materielRequis: [], raisonsDuChoix: [] } }
      : {}),
  };
}

function plan(date: string, themes: Array<string | undefined>): PlanningDuJour {
  return { id: 1, date, profil_id: 1, date_generation: '', jour: { date, plages: themes.map((t) => plage(t)) } };
}

describe('semainesDeLaPeriode', () => {
  it('draws one row per calendar week, days outside the period marked', () => {
    // Wednesday 6 May 2026, 15 days: up to Wednesday 20 May.
    const semaines = semainesDeLaPeriode(new Date(2026, 4, 6), 15);
    expect(semaines.map((s) => s.map((j) => (j.dansPeriode ? j.iso.slice(8) : '--')))).toEqual([
      ['--', '--', '06', '07', '08'],
      ['11', '12', '13', '14', '15'],
      ['18', '19', '20', '--', '--'],
    ]);
  });

  it('keeps one row per week across the spring clock change', () => {
    // Monday 23 March 2026 for 15 days ends on Monday 6 April, after the change of 29 March.
    const semaines = semainesDeLaPeriode(new Date(2026, 2, 23, 0, 30), 15);
    expect(semaines.map((s) => s[0].iso)).toEqual(['2026-03-23', '2026-03-30', '2026-04-06']);
    expect(semaines[2].map((j) => j.dansPeriode)).toEqual([true, false, false, false, false]);
  });
});

describe('themesDuJour', () => {
  it.each([
    ['most frequent first', ['creatif', 'langage', 'langage', 'langage'], ['langage', 'creatif']],
    ['ties keep their first appearance, three at most', ['musical', 'logique', 'nature', 'sensoriel'], ['musical', 'logique', 'nature']],
    ['slots without activity give nothing', [undefined, undefined], []],
  ])('%s', (_n, themes, attendu) => {
    expect(themesDuJour(themes.map((t) => plage(t)))).toEqual(attendu);
  });
});

describe('equilibreThemes', () => {
  it('counts first themes in table order, bars relative to the largest, a custom theme on a grey row', () => {
    const plans = [
      plan('2026-05-04', ['langage', 'langage', 'motricite_globale', undefined]),
      plan('2026-05-05', ['langage', 'langage', 'motricite_globale', 'cuisine']),
      plan('2026-05-06', []),
    ];
    const { total, lignes } = equilibreThemes(plans);
    expect(total).toBe(7);
    expect(lignes.map((l) => [l.id, l.count, l.largeur])).toEqual([
      ['motricite_globale', 2, 50],
      ['motricite_fine', 0, 0],
      ['langage', 4, 100],
      ['sensoriel', 0, 0],
      ['jeu_symbolique', 0, 0],
      ['creatif', 0, 0],
      ['musical', 0, 0],
      ['logique', 0, 0],
      ['nature', 0, 0],
      ['cuisine', 1, 25],
    ]);
    expect(lignes[9].style).toMatchObject({ label: 'cuisine', bar: 'bg-muted-foreground' });
    expect(lignes[9].style.key).toBeUndefined();
  });

  it('gives a small but visible bar to a rare theme, and nothing for an empty period', () => {
    const beaucoup = Array.from({ length: 40 }, () => 'langage');
    const { lignes } = equilibreThemes([plan('2026-05-04', [...beaucoup, 'nature'])]);
    expect(lignes.find((l) => l.id === 'nature')?.largeur).toBe(6);
    const vide = equilibreThemes([]);
    expect(vide.total).toBe(0);
    expect(vide.lignes.every((l) => l.count === 0 && l.largeur === 0)).toBe(true);
  });
});
