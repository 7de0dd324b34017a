import { describe, expect, it } from 'vitest';
import { dictionaries, lookup, type TranslateOptions } from '../i18n';
import { ageEnMois, formatAge } from './dates';

const tIn = (lang: string) => (key: string, options?: TranslateOptions) => lookup(dictionaries, lang, key, options);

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
    expect(formatAge(birth, reference, tIn('fr'))).toBe(text);
  });
});

describe('age in the interface language', () => {
  const at = (y: number, m: number, d: number) => new Date(y, m - 1, d, 12);
  // Singular and plural in each language; the months decide the plural of "years and months".
  const cases: Array<[string, string | null, Date, string]> = [
    ['en', '2025-01-31', at(2025, 3, 1), '1 month'],
    ['en', '2023-01-15', at(2024, 7, 15), '18 months'],
    ['en', '2023-01-15', at(2025, 1, 15), '2 years'],
    ['en', '2023-01-15', at(2025, 2, 15), '2 years and 1 month'],
    ['en', '2023-01-15', at(2025, 9, 15), '2 years and 8 months'],
    ['en', null, at(2025, 1, 1), 'age not given'],
    ['es', '2025-01-31', at(2025, 3, 1), '1 mes'],
    ['es', '2023-01-15', at(2025, 9, 15), '2 años y 8 meses'],
    ['de', '2025-01-31', at(2025, 3, 1), '1 Monat'],
    ['de', '2023-01-15', at(2025, 2, 15), '2 Jahre und 1 Monat'],
    ['de', '2023-01-15', at(2026, 1, 15), '3 Jahre'],
    ['fr', '2025-01-31', at(2025, 2, 28), '0 mois'],
  ];
  it.each(cases)('%s: %j at %s', (lang, birth, reference, text) => {
    expect(formatAge(birth, reference, tIn(lang))).toBe(text);
  });
});
