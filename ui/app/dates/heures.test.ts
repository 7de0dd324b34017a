import { describe, expect, it } from 'vitest';
import { changeLanguage } from '../i18n';
import { formatHeure, formatHeurePile, formatJourCourt } from './heures';

describe('times of day in each language', () => {
  // language, "HH:MM" as stored, as shown; then a whole hour as an axis marks it.
  it.each([
    ['fr', '08:30', '8h30', 6, '6h'],
    ['fr', '12:05', '12h05', 12, '12h'],
    ['fr', '00:15', '0h15', 0, '0h'],
    ['fr-BE', '17:00', '17h00', 22, '22h'],
    ['en', '08:30', '08:30', 6, '06:00'],
    ['en', '17:45', '17:45', 22, '22:00'],
    ['es', '08:30', '08:30', 6, '06:00'],
    ['es', '7:05', '07:05', 13, '13:00'],
    ['de', '08:30', '08:30', 6, '06:00'],
    ['de-AT', '23:59', '23:59', 0, '00:00'],
  ])('%s: %j is %j, hour %i is %j', (language, stored, shown, heure, axe) => {
    expect(formatHeure(stored, language)).toBe(shown);
    expect(formatHeurePile(heure, language)).toBe(axe);
  });

  it.each(['', '8', '9h', '8h30', '7:30 PM', 'bientôt'])('%j is no time in any language', (text) => {
    for (const language of ['fr', 'en', 'es', 'de']) expect(formatHeure(text, language)).toBe('');
  });

  it('follows the interface language when none is given', () => {
    try {
      changeLanguage('de');
      expect(formatHeure('09:30')).toBe('09:30');
      changeLanguage('fr');
      expect(formatHeure('09:30')).toBe('9h30');
    } finally {
      changeLanguage('fr');
    }
  });
});

describe('a day in the short form of each language', () => {
  const vendredi = new Date(2026, 11, 18);
  it.each([
    ['fr', 'vendredi 18/12'],
    ['en', 'Friday 18/12'],
    ['es', 'viernes, 18/12'],
    ['de', 'Freitag, 18.12.'],
  ])('%s: %s', (language, shown) => {
    expect(formatJourCourt(vendredi, language)).toBe(shown);
  });
});
