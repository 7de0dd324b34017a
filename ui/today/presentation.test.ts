import { describe, expect, it } from 'vitest';
import { PLAGE_TYPES } from '../day';
import type { Materiel } from '../material';
import { isNonBlank, parseIntOrNull } from './formValues';
import { materielsForActivite } from './materielsForActivite';
import { PLAGE_TYPE_COULEURS, PLAGE_TYPE_FAMILLES, PLAGE_TYPE_STYLES } from './plageTypeStyles';
import { THEME_CHIP_LABELS, themeChipStyle } from './themeChips';

describe('slot kinds', () => {
  it('every kind has a style and pastels, and every kind is in exactly one legend family', () => {
    for (const kind of PLAGE_TYPES) {
      expect(PLAGE_TYPE_STYLES[kind].icon).toBeTruthy();
      expect(PLAGE_TYPE_COULEURS[kind].fond).toMatch(/^#[0-9A-F]{6}$/);
    }
    const listed = PLAGE_TYPE_FAMILLES.flatMap((f) => f.types);
    expect([...listed].sort()).toEqual([...PLAGE_TYPES].sort());
    for (const famille of PLAGE_TYPE_FAMILLES) expect(famille.types).toContain(famille.representant);
    expect(PLAGE_TYPE_STYLES.depart.label).toBe('départ');
  });
});

describe('themeChipStyle', () => {
  it.each([
    ['motricite_globale', 'themes.short.motricite_globale'],
    ['Motricité globale', 'themes.short.motricite_globale'],
    ['  motricité globale ', 'themes.short.motricite_globale'],
    ['JEU SYMBOLIQUE', 'themes.short.jeu_symbolique'],
    ['créatif', 'themes.short.creatif'],
    ['nature', 'themes.short.nature'],
  ])('%j resolves to %s', (text, key) => {
    expect(themeChipStyle(text).key).toBe(key);
  });

  it('keeps an unknown theme as typed, on the neutral style', () => {
    expect(themeChipStyle('Jeux d’eau')).toEqual({
      label: 'Jeux d’eau',
      bg: 'bg-secondary',
      text: 'text-muted-foreground',
      dot: 'bg-muted-foreground',
      bar: 'bg-muted-foreground',
    });
  });

  it('lists the nine labels in table order', () => {
    expect(THEME_CHIP_LABELS).toHaveLength(9);
    expect(THEME_CHIP_LABELS[0]).toBe('motricité globale');
    expect(THEME_CHIP_LABELS[8]).toBe('nature');
  });
});

describe('materielsForActivite', () => {
  const item = (id: number, nom: string): Materiel => ({
    id,
    nom,
    photo_path: null,
    themes: [],
    categories: [],
    age_min_mois: null,
    lieu: null,
    notes: null,
    est_disponible: true,
    date_creation: '2026-01-01T00:00:00.000Z',
    date_modification: null,
  });
  const materiels = [item(1, 'Cubes en bois'), item(2, 'Pâte à sel'), item(3, 'Carton'), item(4, 'Cubes mousse')];
  const names = (list: Materiel[]) => list.map((m) => m.nom);

  it.each<[string, string[], Array<[string, number[]]>, string[]]>([
    // Links win over the text, in their own order; a link to a deleted material is skipped.
    ['ACT1', ['rien en commun'], [['ACT1', [3, 99, 1]]], ['Carton', 'Cubes en bois']],
    // No links (or an empty list): shared words, in the materials' order, each material once.
    ['ACT1', ['des cubes', 'bois flotté'], [], ['Cubes en bois', 'Cubes mousse']],
    ['ACT1', ['pate a modeler'], [['ACT1', []]], ['Pâte à sel']],
    // Singular and plural are one word; describing words pair nothing; parts of a word do not count.
    ['ACT1', ['cartons'], [], ['Carton']],
    ['ACT1', ['grosses boules'], [], []],
    ['ACT1', ['cartonnage'], [], []],
    // Only short words: nothing to match on.
    ['ACT1', ['sel', 'un bol'], [], []],
    ['ACT1', [], [], []],
  ])('%s with %j', (id, requis, mapping, expected) => {
    expect(names(materielsForActivite(id, requis, materiels, new Map(mapping)))).toEqual(expected);
  });
});

describe('form values', () => {
  it.each<[string, number | null]>([
    ['18', 18],
    ['18 mois', 18],
    ['  7 ', 7],
    ['-3', -3],
    ['abc', null],
    ['', null],
    ['   ', null],
  ])('parseIntOrNull(%j) = %j', (text, value) => {
    expect(parseIntOrNull(text)).toBe(value);
  });

  it('isNonBlank', () => {
    expect([' a ', '', '  \n'].map(isNonBlank)).toEqual([true, false, false]);
  });
});
