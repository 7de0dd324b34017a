import { describe, expect, it } from 'vitest';
import { dictionaries, lookup } from '../app/i18n';
import type { DemiJournees } from './enfant';
import { basculerDemiJournee, couleurAvatar, etatDuJour, hashPrenom, phrasePresence, presenceDesJoursTravailles } from './presence';

const tIn = (lang: string) => (key: string, options?: Record<string, unknown>) => lookup(dictionaries, lang, key, options);

const M = { matin: true, aprem: false };
const A = { matin: false, aprem: true };

describe('presence sentence', () => {
  const cases: Array<[string, string[], DemiJournees, string]> = [
    ['fr', ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'], {}, 'présent du lundi au vendredi'],
    ['fr', ['mardi', 'mercredi', 'jeudi'], {}, 'présent du mardi au jeudi'],
    ['fr', ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi'], {}, 'présent du lundi au samedi'],
    ['fr', ['samedi', 'dimanche'], {}, 'présent du samedi au dimanche'],
    ['fr', ['lundi', 'mercredi'], {}, 'présent lundi et mercredi'],
    ['fr', ['lundi'], { lundi: M }, 'présent le lundi (matin)'],
    ['fr', ['lundi'], {}, 'présent le lundi'],
    ['fr', ['lundi', 'mardi', 'mercredi'], { mercredi: M }, 'présent lundi, mardi et mercredi (matin)'],
    ['fr', ['lundi', 'mardi'], { lundi: M, mardi: A }, 'présent lundi (matin) et mardi (après-midi)'],
    // Stored out of order: the sentence still goes from Monday on.
    ['fr', ['mercredi', 'lundi'], {}, 'présent lundi et mercredi'],
    // Both halves off counts as the whole day.
    ['fr', ['mardi', 'mercredi'], { mardi: { matin: false, aprem: false } }, 'présent du mardi au mercredi'],
    ['fr', [], {}, 'aucun jour de présence renseigné'],
    ['fr', ['x'], {}, 'aucun jour de présence renseigné'],
    ['en', ['mardi', 'mercredi', 'jeudi'], {}, 'present from tuesday to thursday'],
    ['en', ['lundi', 'mardi'], { mardi: A }, 'present monday and tuesday (afternoon)'],
  ];
  it.each(cases)('%s %j %j → %s', (lang, jours, demiJournees, expected) => {
    expect(phrasePresence({ jours, demiJournees }, tIn(lang))).toBe(expected);
  });
});

describe('presence editor', () => {
  it('a stored entry with both halves off shows both toggles off; its morning then stores a morning-only day', () => {
    const presence = { jours: ['lundi'], demiJournees: { lundi: { matin: false, aprem: false } } };
    expect(etatDuJour(presence, 'lundi')).toEqual({ matin: false, aprem: false });
    expect(basculerDemiJournee(presence, 'lundi', 'matin')).toEqual({ jours: ['lundi'], demiJournees: { lundi: M } });
  });

  it('switching off the afternoon then the morning of a whole day removes the day', () => {
    const whole = { jours: ['lundi', 'mardi'], demiJournees: { mardi: A } };
    const morning = basculerDemiJournee(whole, 'lundi', 'aprem');
    expect(morning).toEqual({ jours: ['lundi', 'mardi'], demiJournees: { mardi: A, lundi: M } });
    const gone = basculerDemiJournee(morning, 'lundi', 'matin');
    expect(gone).toEqual({ jours: ['mardi'], demiJournees: { mardi: A } });
  });

  it('an added day joins in weekday order, with an explicit entry even for both halves', () => {
    const start = { jours: ['vendredi', 'lundi'], demiJournees: {} };
    const added = basculerDemiJournee(start, 'mercredi', 'aprem');
    expect(added.jours).toEqual(['lundi', 'mercredi', 'vendredi']);
    expect(added.demiJournees).toEqual({ mercredi: A });
    const both = basculerDemiJournee(added, 'mercredi', 'matin');
    expect(both.demiJournees).toEqual({ mercredi: { matin: true, aprem: true } });
    // The input is left as it was.
    expect(start).toEqual({ jours: ['vendredi', 'lundi'], demiJournees: {} });
  });
});

describe('avatar colour', () => {
  const cases: Array<[string, number, string]> = [
    ['léo', 111122, 'emerald'],
    ['Léo', 111122, 'emerald'],
    ['  léo  ', 111122, 'emerald'],
    ['emma', 3117116, 'violet'],
    ['a', 97, 'amber'],
  ];
  it.each(cases)('%j → %i (%s)', (prenom, hash, nom) => {
    expect(hashPrenom(prenom)).toBe(hash);
    expect(couleurAvatar(prenom).nom).toBe(nom);
  });

  it('stays within 32 bits for long names', () => {
    const h = hashPrenom('Marie-Charlotte-Apolline-Eugénie de la Tour');
    expect(Number.isInteger(h) && h >= 0 && h < 2 ** 32).toBe(true);
  });
});

describe('a new child\'s presence before anything is ticked', () => {
  const J = { matin: true, aprem: true };
  it.each<[string, DemiJournees, string[], DemiJournees]>([
    ['her whole days, in weekday order, with no entry', { vendredi: J, lundi: J, mardi: J }, ['lundi', 'mardi', 'vendredi'], {}],
    ['her half days as the child\'s', { lundi: J, mercredi: M }, ['lundi', 'mercredi'], { mercredi: M }],
    ['a day stored with both halves off is not hers', { lundi: J, jeudi: { matin: false, aprem: false } }, ['lundi'], {}],
    ['no working day: none', {}, [], {}],
  ])('%s', (_nom, travail, jours, demiJournees) => {
    expect(presenceDesJoursTravailles(travail)).toEqual({ jours, demiJournees });
  });
});
