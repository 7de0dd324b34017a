import { describe, expect, it } from 'vitest';
import { isNonBlank, parseIntOrNull } from './formValues';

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
