import { describe, expect, it } from 'vitest';
import type { Activite } from '../catalogue';
import { appliquerConsignes, periodeARegenerer } from './actionsPlanning';
import { activiteManuelle, rechercherActivites } from './editionJour';
import type { ActivitePlanifiee, PlagePlanifiee } from './records';

function activite(id: string, titre: string, theme: string, secondaires: string[] = []): Activite {
  return {
    id,
    titre,
    theme_principal: theme,
    themes_secondaires: secondaires,
    duree_min_min: 15,
    duree_max_min: 30,
    materiel_texte: 'coussins, tapis ; ; foulards',
  } as Activite;
}

const CATALOGUE = [
  activite('a', 'Parcours de coussins', 'motricite_globale'),
  activite('b', 'Enfiler des perles', 'motricite_fine', ['logique']),
  activite('c', 'Comptine des éléphants', 'langage', ['musical']),
  activite('d', 'Pâte à modeler', 'creatif', ['motricite_fine']),
];

describe('rechercherActivites', () => {
  it.each([
    ['', ['a', 'b', 'c', 'd']],
    ['   ', ['a', 'b', 'c', 'd']],
    ['Motricite', ['a', 'b', 'd']],
    ['MOTRICITÉ_FINE', ['b', 'd']],
    ['elephant', ['c']],
    ['pate a', ['d']],
    ['introuvable', []],
  ])('%j', (requete, ids) => {
    expect(rechercherActivites(CATALOGUE, requete).map((a) => a.id)).toEqual(ids);
  });
});

describe('activiteManuelle', () => {
  const precedente: ActivitePlanifiee = {
    activiteId: 'x',
    titre: 'X',
    themes: ['nature'],
    enfantsConcernes: [2, 5],
    duree: 40,
    materielRequis: [],
    raisonsDuChoix: ['thème nature'],
    deroule: 'ancien',
    consignePersonnalisee: 'ancienne consigne',
  };

  it('replacing keeps the children and the length; nothing else of the old activity', () => {
    expect(activiteManuelle(CATALOGUE[1], precedente)).toEqual({
      activiteId: 'b',
      titre: 'Enfiler des perles',
      themes: ['motricite_fine', 'logique'],
      enfantsConcernes: [2, 5],
      duree: 40,
      materielRequis: ['coussins', 'tapis', 'foulards'],
      raisonsDuChoix: ['choix manuel'],
    });
  });

  it('adding to an empty slot gives no children and the minimum length', () => {
    expect(activiteManuelle(CATALOGUE[0], undefined)).toMatchObject({ enfantsConcernes: [], duree: 15 });
  });
});

describe('periodeARegenerer', () => {
  const aujourdhui = new Date(2026, 4, 13, 15, 0);
  it.each([
    ['a future start keeps the whole range', new Date(2026, 4, 14), 15, '2026-05-14', 15],
    ['today keeps the whole range', new Date(2026, 4, 13, 8), 15, '2026-05-13', 15],
    ['a start a week back runs from today to the end', new Date(2026, 4, 6), 15, '2026-05-13', 8],
    ['a range ending today runs today only', new Date(2026, 3, 29), 15, '2026-05-13', 1],
  ])('%s', (_n, debut, n, premier, jours) => {
    const periode = periodeARegenerer(debut, n, aujourdhui);
    expect(periode && [periode.debut.toLocaleDateString('sv-SE'), periode.nombreJours]).toEqual([premier, jours]);
  });

  it('a range entirely past gives nothing to run', () => {
    expect(periodeARegenerer(new Date(2026, 3, 1), 30, aujourdhui)).toBeNull();
  });
});

describe('appliquerConsignes', () => {
  it('gives every slot of an answered activity its text, leaves the others alone', () => {
    const avec = (id: string): PlagePlanifiee => ({
      plageHoraireId: 1,
      heureDebut: '09:00',
      heureFin: '10:00',
      type: 'activite_dirigee',
      nom: '',
      activite: { activiteId: id, titre: id, themes: [], enfantsConcernes: [], duree: 10, materielRequis: [], raisonsDuChoix: [] },
    });
    const vide: PlagePlanifiee = { plageHoraireId: 2, heureDebut: '12:00', heureFin: '13:00', type: 'repas', nom: 'repas' };
    const resultat = appliquerConsignes([avec('a'), vide, avec('b'), avec('a')], [{ id: 'a', consigne: '<b>Dis bonjour</b>' }]);
    expect(resultat.map((p) => p.activite?.consignePersonnalisee)).toEqual(['<b>Dis bonjour</b>', undefined, undefined, '<b>Dis bonjour</b>']);
    expect(resultat[1]).toBe(vide);
  });
});
