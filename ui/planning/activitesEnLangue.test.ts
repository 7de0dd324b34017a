import { describe, expect, it } from 'vitest';
import { activiteEnLangue, catalogueParId, plagesEnLangue } from './activitesEnLangue';
import { activite } from '../test/planningFixtures';
import type { ActivitePlanifiee, PlagePlanifiee } from './records';

// The plan was made in French; the catalogue has since been read in English.
function planifiee(activiteId: string, champs: Partial<ActivitePlanifiee> = {}): ActivitePlanifiee {
  return {
    activiteId,
    titre: 'Parcours coussins',
    themes: ['motricite_globale'],
    enfantsConcernes: [1, 2],
    duree: 15,
    materielRequis: ['5 à 8 coussins', 'tapis de sol'],
    raisonsDuChoix: ['thème peu vu'],
    deroule: '1. Disposer les coussins',
    ...champs,
  };
}

const catalogue = catalogueParId([
  activite('ACT001', {
    titre: 'Cushion course',
    materiel_texte: '5 to 8 cushions; floor mat',
    deroule: '1. Lay out the cushions',
    variations: 'Eyes closed',
    conseils_securite: '',
  }),
  activite('PERSO1', { titre: 'My own game', materiel_texte: 'ball', est_personnel: true }),
]);

describe('activiteEnLangue', () => {
  it.each<[string, ActivitePlanifiee, Partial<ActivitePlanifiee>]>([
    [
      'a built-in activity takes title, material and the texts it holds from the catalogue',
      planifiee('ACT001'),
      { titre: 'Cushion course', materielRequis: ['5 to 8 cushions', 'floor mat'], deroule: '1. Lay out the cushions' },
    ],
    [
      'a text the catalogue leaves blank keeps the stored one',
      planifiee('ACT001', { conseilsSecurite: 'Surveiller les chutes' }),
      { titre: 'Cushion course', conseilsSecurite: 'Surveiller les chutes' },
    ],
    ['a personal activity keeps its stored texts', planifiee('PERSO1', { titre: 'Mon jeu' }), { titre: 'Mon jeu', materielRequis: ['5 à 8 coussins', 'tapis de sol'] }],
    ['an activity the catalogue no longer holds keeps its stored texts', planifiee('ACT999'), { titre: 'Parcours coussins', deroule: '1. Disposer les coussins' }],
  ])('%s', (_, stored, expected) => {
    const vue = activiteEnLangue(stored, catalogue);
    expect(vue).toMatchObject(expected);
    // What the plan says apart from its texts is untouched, and no optional text is added.
    expect(vue).toMatchObject({ activiteId: stored.activiteId, themes: stored.themes, enfantsConcernes: stored.enfantsConcernes, duree: 15 });
    expect('variations' in vue).toBe('variations' in stored);
  });
});

describe('plagesEnLangue', () => {
  it('shows the day in the catalogue language without touching the stored slots', () => {
    const plages: PlagePlanifiee[] = [
      { plageHoraireId: 1, heureDebut: '09:30', heureFin: '10:30', type: 'activite_dirigee', nom: 'activité matin', activite: planifiee('ACT001') },
      { plageHoraireId: 2, heureDebut: '11:45', heureFin: '12:30', type: 'repas', nom: 'repas du midi' },
    ];
    const avant = structuredClone(plages);
    const vues = plagesEnLangue(plages, catalogue);
    expect(vues.map((p) => p.activite?.titre ?? p.nom)).toEqual(['Cushion course', 'repas du midi']);
    expect(plages).toEqual(avant);
  });
});
