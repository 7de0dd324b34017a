import { describe, expect, it } from 'vitest';
import { dateDepuisIso } from './jours';
import { nextRepereAProposer } from './question';

const iso = (d: Date) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
const aProposer = (date: string, decides: string[] = [], langue: 'fr' | 'en' = 'fr') => {
  const r = nextRepereAProposer(dateDepuisIso(date)!, langue, new Set(decides));
  return r && `${r.repere.id} ${iso(r.repere.debut)} ${r.jours}`;
};

describe('next landmark to ask about', () => {
  it.each([
    // merci_ceux_qui_nous_aiment on 06-21 is on by default: only the special day is asked about.
    ['2026-06-15', [], 'fete_de_la_musique 2026-06-21 6'],
    // Over the year end, into next year's landmarks.
    ['2026-12-28', [], 'nouvelle_annee 2027-01-01 4'],
    // A landmark starting today is not asked; the next one within the horizon is.
    ['2026-06-21', [], 'fete_fin_annee 2026-06-26 5'],
    ['2026-06-20', [], 'fete_de_la_musique 2026-06-21 1'],
    ['2026-06-15', ['fete_de_la_musique'], 'premier_jour_ete 2026-06-21 6'],
    // 11 days ahead is beyond the horizon.
    ['2026-07-28', [], null],
    ['2026-07-29', [], 'journee_du_chat 2026-08-08 10'],
  ])('on %s with %j decided: %s', (date, decides, attendu) => {
    expect(aProposer(date, decides)).toBe(attendu);
  });

  it('keeps to the language and honours the horizon argument', () => {
    expect(aProposer('2026-03-10', [], 'en')).toBe('saint_patrick 2026-03-17 7');
    expect(aProposer('2026-03-10', [], 'fr')).toBe('premier_jour_printemps 2026-03-20 10');
    const proche = nextRepereAProposer(dateDepuisIso('2026-03-10')!, 'fr', new Set(), 3);
    expect(proche).toBeNull();
  });
});
