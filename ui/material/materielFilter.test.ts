import { describe, expect, it } from 'vitest';
import type { Lieu, Materiel } from './materiel';
import { matchesFilters, readCategoriesParam, withCategoriesParam, type MaterielFilterValues } from './materielFilter';

const item = (nom: string, lieu: Lieu | null, themes: string[] = [], categories: string[] = []): Materiel => ({
  id: 1,
  nom,
  photo_path: null,
  themes,
  categories,
  age_min_mois: null,
  lieu,
  notes: null,
  est_disponible: true,
  date_creation: '2026-01-01T00:00:00.000Z',
  date_modification: null,
});

const library = [
  item('cubes en bois', 'interieur', ['langage'], ['construction']),
  item('ballon', 'exterieur', ['musical'], ['peinture']),
  item('tambourin', 'les_deux', ['musical', 'langage'], ['peinture', 'dessin']),
  item('craies', null, ['creatif'], ['dessin']),
];

const none: MaterielFilterValues = { search: '', themes: new Set(), categories: [], lieu: null };
const shown = (filters: Partial<MaterielFilterValues>) =>
  library.filter((m) => matchesFilters(m, { ...none, ...filters })).map((m) => m.nom);

describe('material filters', () => {
  it.each<[string, Partial<MaterielFilterValues>, string[]]>([
    ['no filter', {}, ['cubes en bois', 'ballon', 'tambourin', 'craies']],
    ['search trimmed and any case', { search: '  CUBES ' }, ['cubes en bois']],
    ['place: les_deux suits, no place does not', { lieu: 'interieur' }, ['cubes en bois', 'tambourin']],
    ['themes: any one selected', { themes: new Set(['langage', 'musical']) }, ['cubes en bois', 'ballon', 'tambourin']],
    [
      'themes and a category both hold',
      { themes: new Set(['langage', 'musical']), categories: ['peinture'] },
      ['ballon', 'tambourin'],
    ],
    ['categories: any one selected', { categories: ['dessin', 'construction'] }, ['cubes en bois', 'tambourin', 'craies']],
    ['nothing passes', { search: 'xylophone' }, []],
  ])('%s', (_, filters, expected) => {
    expect(shown(filters)).toEqual(expected);
  });
});

describe('the "cat" address parameter', () => {
  it('reads ids split on commas without empty parts', () => {
    expect(readCategoriesParam(new URLSearchParams('cat=peinture,,dessin,'))).toEqual(['peinture', 'dessin']);
    expect(readCategoriesParam(new URLSearchParams(''))).toEqual([]);
  });

  it('writes the ids, or removes the parameter, keeping the others', () => {
    const params = new URLSearchParams('x=1&cat=a');
    expect(withCategoriesParam(params, ['peinture', 'dessin']).toString()).toBe('x=1&cat=peinture%2Cdessin');
    expect(withCategoriesParam(params, []).toString()).toBe('x=1');
  });
});
