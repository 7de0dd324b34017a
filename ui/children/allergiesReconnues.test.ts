import { afterEach, describe, expect, it } from 'vitest';
import { changeLanguage, translate } from '../app/i18n';
import { ligneAllergiesReconnues } from './allergiesReconnues';

afterEach(() => changeLanguage('fr'));

describe('the line under the allergies field', () => {
  it.each<[string, string, string | undefined]>([
    ['fr', 'allergie au gluten et APLV', 'le planning écartera : gluten, lait'],
    ['fr', 'cacahouètes, œufs', 'le planning écartera : arachide, œuf'],
    ['en', 'coeliac disease, tree nuts', 'the planner will keep out: gluten, tree nuts'],
    ['es', 'alergia a la leche', 'la planificación descartará: leche'],
    ['de', 'Zöliakie', 'die Planung lässt weg: Gluten'],
    ['fr', 'fraises', 'le planning écartera aussi : fraises'],
    ['fr', 'gluten, fraises et pomme crue', 'le planning écartera : gluten · le planning écartera aussi : fraises, pomme'],
    ['de', 'Glutenunverträglichkeit, Erdbeeren', 'die Planung lässt weg: Gluten · die Planung lässt außerdem weg: Erdbeeren'],
    ['en', 'CMPA and kiwi', 'the planner will keep out: milk · the planner will also keep out: kiwi'],
    ['es', 'alergia a los cítricos', 'la planificación descartará también: cítricos'],
    ['fr', '   ', undefined],
  ])('%s: %j', (langue, allergies, attendu) => {
    changeLanguage(langue);
    expect(ligneAllergiesReconnues(allergies, translate)).toBe(attendu);
  });

  it('says when a written allergy is not recognised, in each language', () => {
    const textes = ['fr', 'en', 'es', 'de'].map((langue) => {
      changeLanguage(langue);
      return ligneAllergiesReconnues('eczéma de contact', translate);
    });
    expect(textes[0]).toMatch(/^le planning ne reconnaît aucune allergie/);
    expect(new Set(textes).size).toBe(4);
  });
});
