import { describe, expect, it } from 'vitest';
import type { Materiel } from '../material';
import { materiel as item } from '../test/planningFixtures';
import { materielsForActivite } from './materielsForActivite';

describe('materielsForActivite', () => {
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
