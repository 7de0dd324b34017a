import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../app/i18n';
import { conflitAllergies, texteNonAdaptes } from './adaptation';
import { activite, enfant } from '../test/planningFixtures';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 2, 1, 9));
});
afterEach(() => vi.useRealTimers());

const noah = enfant(1, { prenom: 'Noah', date_naissance: '2025-09-01' }); // 6 months
const tom = enfant(2, { prenom: 'Tom', date_naissance: '2021-01-10' }); // 5 years 1 month
const lina = enfant(3, { prenom: 'Lina', date_naissance: '', allergies: 'cacahouètes' });

describe('what an activity means for the children of the day', () => {
  it('names the children outside its age range, with their ages', () => {
    expect(texteNonAdaptes(activite('A', { age_min_mois: 12, age_max_mois: 60 }), [noah, tom, lina], translate)).toBe(
      'pas adaptée à Noah, 6 mois ; Tom, 5 ans et 1 mois',
    );
    expect(texteNonAdaptes(activite('A', { age_min_mois: 6, age_max_mois: 72 }), [noah, tom, lina], translate)).toBeNull();
  });

  it('finds the allergies its texts touch, in French or translated', () => {
    const gouter = activite('G', { titre: 'Peanut tasting', textes_fr: { titre: 'Dégustation', materiel_texte: 'cacahuètes', deroule: '', variations: '', conseils_securite: '' } });
    expect(conflitAllergies(gouter, [noah, lina])).toEqual({ prenoms: ['Lina'], familles: ['arachide'] });
    expect(conflitAllergies(activite('P', { titre: 'Peinture' }), [noah, lina])).toBeNull();
  });
});
