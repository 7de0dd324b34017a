import { describe, expect, it } from 'vitest';
import { trimmedOrNull } from './text';

describe('trimmedOrNull', () => {
  it.each([
    [null, null],
    [undefined, null],
    ['   ', null],
    ['  RAS ', 'RAS'],
    ['', null],
  ])('trimmedOrNull(%j) = %j', (text, expected) => {
    expect(trimmedOrNull(text)).toBe(expected);
  });
});
