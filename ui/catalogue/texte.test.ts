import { describe, expect, it } from 'vitest';
import { motsSignificatifs, normaliserTexte } from './texte';

describe('text folding', () => {
  it.each([
    ['Éveil Musical', 'eveil musical'],
    ['Bœuf ŒUF Cæsar ÆTHER', 'boeuf oeuf caesar aether'],
    ['crème brûlée', 'creme brulee'],
    ['', ''],
  ])('normaliserTexte(%j) = %j', (text, folded) => {
    expect(normaliserTexte(text)).toBe(folded);
  });

  it.each<[string, string[]]>([
    ['Cubes en bois, CUBES mousse', ['cubes', 'bois', 'mousse']],
    ["pâte à sel & rouleau(x)", ['pate', 'rouleau']],
    ['un bol, 2 pots, 1234 cuillères', ['pots', '1234', 'cuilleres']],
    ['le la un', []],
    ['', []],
  ])('motsSignificatifs(%j)', (text, words) => {
    expect(motsSignificatifs(text)).toEqual(words);
  });
});
