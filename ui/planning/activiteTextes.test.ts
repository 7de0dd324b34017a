import { describe, expect, it } from 'vitest';
import type { Materiel } from '../material';
import { matchMaterielTokens, splitDeroule, splitVariations } from './activiteTextes';

describe('splitDeroule', () => {
  it.each([
    ['empty text', '', []],
    ['one numbered step per line', '1. Poser les coussins\n2. Montrer le parcours\n\n3. Laisser essayer', ['Poser les coussins', 'Montrer le parcours', 'Laisser essayer']],
    ['the same steps on one line', '1. Poser les coussins 2. Montrer le parcours 3. Laisser essayer', ['Poser les coussins', 'Montrer le parcours', 'Laisser essayer']],
    ['one line without numbers', 'Chanter ensemble.', ['Chanter ensemble.']],
    ['lines without numbers', 'Chanter\r\nDanser', ['Chanter', 'Danser']],
    // A decimal after a space reads as a step marker: the 1 and its dot go, the next step starts at 5.
    ['a decimal number on one line', 'Verser 1.5 litre puis mélanger', ['Verser', '5 litre puis mélanger']],
    ['a marker takes the whole number', 'Compter jusqu’à 12. puis 3. recommencer', ['Compter jusqu’à', 'puis', 'recommencer']],
  ])('%s', (_name, texte, attendu) => {
    expect(splitDeroule(texte)).toEqual(attendu);
  });
});

describe('splitVariations', () => {
  it.each([
    ['', []],
    ['avec des foulards, en musique; dehors\nà deux', ['avec des foulards', 'en musique', 'dehors', 'à deux']],
    [' , ;\n', []],
  ])('%j', (texte, attendu) => {
    expect(splitVariations(texte)).toEqual(attendu);
  });
});

function materiel(id: number, nom: string): Materiel {
  return { id, nom } as Materiel;
}

describe('matchMaterielTokens', () => {
  it('folds the words, drops short and describing ones, pairs singular and plural, only what the library holds', () => {
    const coussin = materiel(1, 'Coussin');
    expect(matchMaterielTokens('5 à 8 coussins de tailles variées, tapis de sol', [materiel(2, 'Balles'), coussin])).toEqual([
      { token: 'coussins', materiel: coussin },
      { token: 'tapis', materiel: null },
    ]);
    expect(matchMaterielTokens('gros crayons', [materiel(1, 'gros blocs emboîtables')])).toEqual([{ token: 'crayons', materiel: null }]);
  });

  it('gives a material to one word only; a later word takes the next material that holds it', () => {
    const a = materiel(1, 'Cubes bois');
    const b = materiel(2, 'Grands cubes');
    const c = materiel(3, 'Cuillère en bois');
    expect(matchMaterielTokens('cubes, bois', [a, b, c])).toEqual([
      { token: 'cubes', materiel: a },
      { token: 'bois', materiel: c },
    ]);
    expect(matchMaterielTokens('cubes bois', [a])).toEqual([
      { token: 'cubes', materiel: a },
      { token: 'bois', materiel: null },
    ]);
  });

  it('matches whole words, not parts of one', () => {
    expect(matchMaterielTokens('pâte à sel', [materiel(1, 'pâtisserie')])).toEqual([{ token: 'pate', materiel: null }]);
    expect(matchMaterielTokens('foulards', [materiel(1, 'foulardine')])).toEqual([{ token: 'foulards', materiel: null }]);
  });
});
