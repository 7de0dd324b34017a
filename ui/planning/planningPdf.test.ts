import { describe, expect, it } from 'vitest';
import { groupesDeJours, tableDuGroupe } from './planningPdf';
import type { PlanningDuJour } from './planningRepo';
import type { PlagePlanifiee } from './records';

function plage(heureDebut: string, type: string, titre?: string): PlagePlanifiee {
  return {
    plageHoraireId: 1,
    heureDebut,
    heureFin: '23:00',
    type,
    nom: '',
    ...(titre ? { activite: { activiteId: titre, titre, themes: [], enfantsConcernes: [], duree: 20, materielRequis: [], raisonsDuChoix: [] } } : {}),
  };
}

function plan(date: string, plages: PlagePlanifiee[]): PlanningDuJour {
  return { id: 1, date, profil_id: 1, date_generation: '', jour: { date, plages } };
}

describe('groupesDeJours', () => {
  it('cuts twelve stored days into 5, 5 and 2', () => {
    const jours = Array.from({ length: 12 }, (_, i) => i);
    expect(groupesDeJours(jours).map((g) => g.length)).toEqual([5, 5, 2]);
    expect(groupesDeJours([])).toEqual([]);
  });
});

describe('tableDuGroupe', () => {
  const groupe = [
    // Slots are read in start order, whatever order they were stored in.
    plan('2026-05-04', [plage('10:00', 'activite_dirigee'), plage('09:00', 'activite_dirigee', 'Parcours'), plage('09:00', 'rituel', 'Bonjour')]),
    plan('2026-05-05', []),
    plan('2026-05-09', [plage('08:00', 'accueil'), plage('09:00', 'rituel', 'Comptine'), plage('14:30', 'mystere')]),
  ];

  it('has one column per stored day, days written out in the locale', () => {
    expect(tableDuGroupe(groupe, 'fr-FR', 'plage').head).toEqual(['plage', 'lundi 4/5', 'mardi 5/5', 'samedi 9/5']);
    expect(tableDuGroupe(groupe, 'en-GB', 'slot').head).toEqual(['slot', 'Monday 4/5', 'Tuesday 5/5', 'Saturday 9/5']);
  });

  it('rows by start time and kind; cells give the title, the kind, or a dash', () => {
    expect(tableDuGroupe(groupe, 'fr-FR', 'plage').body).toEqual([
      ['8h00 · accueil', '—', '—', 'accueil'],
      ['9h00 · activité dirigée', 'Parcours', '—', '—'],
      ['9h00 · rituel', 'Bonjour', '—', 'Comptine'],
      ['10h00 · activité dirigée', 'activité dirigée', '—', '—'],
      ['14h30 · mystere', '—', '—', 'mystere'],
    ]);
  });
});
