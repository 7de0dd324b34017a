import { describe, expect, it } from 'vitest';
import { parseJoursTravail } from './joursTravail';

const BOTH = { matin: true, aprem: true };
const SEMAINE = { lundi: BOTH, mardi: BOTH, mercredi: BOTH, jeudi: BOTH, vendredi: BOTH };

describe('parseJoursTravail', () => {
  it.each<[string, string | null, unknown]>([
    ['nothing stored', null, SEMAINE],
    ['an empty text', '', SEMAINE],
    ['text that is no JSON', '{lundi', SEMAINE],
    ['a JSON number', '42', SEMAINE],
    ['a JSON text', '"lundi"', SEMAINE],
    ['JSON null', 'null', SEMAINE],
    ['the older array of day names', '["jeudi","lundi","dimanche-soir"]', { lundi: BOTH, jeudi: BOTH }],
    ['an empty older array', '[]', {}],
    ['an array holding other values', '["lundi",3]', {}],
    ['a half-day with matin only', '{"lundi":{"matin":true}}', {}],
    ['a half-day with a text flag', '{"lundi":{"matin":"oui","aprem":true}}', {}],
    [
      'the current form, unknown keys dropped, in weekday order',
      '{"vendredi":{"matin":false,"aprem":true},"lunedi":{"matin":true,"aprem":true},"mardi":{"matin":true,"aprem":false,"x":1}}',
      { mardi: { matin: true, aprem: false }, vendredi: { matin: false, aprem: true } },
    ],
  ])('%s', (_, text, expected) => {
    const parsed = parseJoursTravail(text);
    expect(parsed).toEqual(expected);
    expect(JSON.stringify(parsed)).toBe(JSON.stringify(expected));
  });

  it('hands out copies of the defaults', () => {
    const first = parseJoursTravail(null);
    first.lundi!.matin = false;
    expect(parseJoursTravail(null).lundi).toEqual(BOTH);
  });
});
