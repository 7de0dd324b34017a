import { describe, expect, it } from 'vitest';
import { ageEnMois, formatAge } from './dates';

describe('age', () => {
  const at = (y: number, m: number, d: number) => new Date(y, m - 1, d, 12);
  const cases: Array<[string | null, Date, number | null, string]> = [
    ['2025-01-31', at(2025, 2, 28), 0, '0 mois'],
    ['2025-01-31', at(2025, 3, 1), 1, '1 mois'],
    ['2023-01-15', at(2024, 7, 15), 18, '18 mois'],
    ['2023-01-15', at(2024, 12, 14), 22, '22 mois'],
    ['2023-01-15', at(2024, 12, 15), 23, '23 mois'],
    ['2023-01-15', at(2025, 1, 15), 24, '2 ans'],
    ['2023-01-15', at(2025, 4, 15), 27, '2 ans et 3 mois'],
    ['2023-01-15', at(2025, 7, 20), 30, '2 ans et 6 mois'],
    ['2030-01-01', at(2025, 1, 1), 0, '0 mois'], // born in the future: never below 0
    [null, at(2025, 1, 1), null, 'âge non renseigné'],
    ['', at(2025, 1, 1), null, 'âge non renseigné'],
    ['2025-02-30', at(2025, 6, 1), null, 'âge non renseigné'],
    ['bientôt', at(2025, 6, 1), null, 'âge non renseigné'],
  ];
  it.each(cases)('%j at %s', (birth, reference, months, text) => {
    expect(ageEnMois(birth, reference)).toBe(months);
    expect(formatAge(birth, reference)).toBe(text);
  });
});
