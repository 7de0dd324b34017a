import { describe, expect, it } from 'vitest';
import type { MaterialSuggestion } from '../ai';
import { applySuggestion, type SuggestionTarget } from './aiSuggestion';
import type { ThemeMateriel } from './materiel';

const theme = (id: string, label: string, estPersonnel = false): ThemeMateriel => ({
  id,
  label,
  color: '#7BAE7F',
  emoji: '📦',
  ordre: 1,
  estPersonnel,
});
const builtIn = [
  theme('motricite_fine', 'motricité fine'),
  theme('langage', 'langage'),
  theme('musical', 'musical'),
  theme('nature', 'nature'),
];

const current: SuggestionTarget = {
  nom: 'cubes',
  themes: ['musical'],
  ageText: '30',
  lieu: 'exterieur',
  notes: 'notes tapées',
};

const answer = (overrides: Partial<MaterialSuggestion> = {}): MaterialSuggestion => ({
  themes: [],
  age_min_mois: 24,
  lieu: 'intérieur',
  justification: 'parce que',
  nom: null,
  notes: null,
  ...overrides,
});

describe('applying an AI answer', () => {
  it('replaces the themes by those the store knows, by label up to case', () => {
    const result = applySuggestion(current, answer({ themes: ['Motricité fine', 'LANGAGE', 'jonglage'] }), builtIn, false);
    expect(result.themes).toEqual(['motricite_fine', 'langage']);
    expect(applySuggestion(current, answer({ themes: ['jonglage'] }), builtIn, false).themes).toEqual([]);
  });

  it('takes a later theme that shares a label: a personal Nature wins over the built-in one', () => {
    const themes = [...builtIn, theme('nature_2', 'Nature', true)];
    expect(applySuggestion(current, answer({ themes: ['nature'] }), themes, false).themes).toEqual(['nature_2']);
  });

  it.each<[number | undefined, string]>([
    [0, '12'],
    [undefined, '12'],
    [3, '6'],
    [24, '24'],
    [72, '60'],
  ])('age %s gives %s', (age, text) => {
    expect(applySuggestion(current, answer({ age_min_mois: age as number }), builtIn, false).ageText).toBe(text);
  });

  it.each<[string, SuggestionTarget['lieu']]>([
    ['Les deux', 'les_deux'],
    ['  Intérieur ', 'interieur'],
    ['exterieur', 'exterieur'],
    ['les_deux', 'les_deux'],
    ['Dehors', null],
    ['', null],
  ])('place %j gives %s', (lieu, expected) => {
    expect(applySuggestion(current, answer({ lieu }), builtIn, false).lieu).toBe(expected);
  });

  it('keeps the notes without new ones and replaces them with new ones', () => {
    expect(applySuggestion(current, answer(), builtIn, false).notes).toBe('notes tapées');
    expect(applySuggestion(current, answer({ notes: 'à laver' }), builtIn, false).notes).toBe('à laver');
  });

  it('renames only from a photo answer that names the object', () => {
    expect(applySuggestion(current, answer({ nom: 'Cubes en bois' }), builtIn, false).nom).toBe('cubes');
    expect(applySuggestion(current, answer({ nom: '' }), builtIn, true).nom).toBe('cubes');
    expect(applySuggestion(current, answer({ nom: null }), builtIn, true).nom).toBe('cubes');
    expect(applySuggestion(current, answer({ nom: 'Cubes en bois' }), builtIn, true).nom).toBe('Cubes en bois');
  });
});
