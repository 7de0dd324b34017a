// A daily report's draft read back: what a damaged or older draft still gives.
import { describe, expect, it } from 'vitest';
import { brouillonKey, formFromBrouillon } from './compteRenduBrouillon';
import { COMPTE_RENDU_VIDE } from './compteRenduForm';

describe('a stored draft read back', () => {
  it.each([
    ['nothing stored', null, null],
    ['not JSON', '{"motLibre": "une belle', null],
    ['a list', '["motLibre"]', null],
    ['a text', '"motLibre"', null],
    ['an empty object: the blank form', '{}', COMPTE_RENDU_VIDE],
    [
      'a whole draft',
      JSON.stringify({ ...COMPTE_RENDU_VIDE, motLibre: 'a fait de la peinture', repasAppetit: 'peu', selles: 'oui', inclureActivites: false }),
      { ...COMPTE_RENDU_VIDE, motLibre: 'a fait de la peinture', repasAppetit: 'peu', selles: 'oui', inclureActivites: false },
    ],
    [
      'fields of the wrong kind keep the blank value, the others stay',
      JSON.stringify({ motLibre: 12, sante: 'rhume', repasAppetit: 'beaucoup', selles: null, inclureActivites: 'oui', inconnu: 'x' }),
      { ...COMPTE_RENDU_VIDE, sante: 'rhume' },
    ],
  ])('%s', (_, text, expected) => {
    expect(formFromBrouillon(text)).toEqual(expected);
  });

  it('is kept per child and per day', () => {
    expect(brouillonKey(3, '2026-05-01')).toBe('compte_rendu.brouillon.3.2026-05-01');
    expect(brouillonKey(3, '2026-05-02')).not.toBe(brouillonKey(3, '2026-05-01'));
    expect(brouillonKey(12, '2026-05-01')).not.toBe(brouillonKey(1, '2026-05-01'));
  });
});
