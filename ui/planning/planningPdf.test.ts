import { describe, expect, it } from 'vitest';
import { groupesDeJours, joursAImprimer, tableDuGroupe, type TextesTable } from './planningPdf';
import type { PlanningDuJour } from './planningRepo';
import type { PlagePlanifiee } from './records';
import { texteAPart } from './adaptation';
import { translate } from '../app/i18n';

function plage(heureDebut: string, type: string, nom = '', titre?: string): PlagePlanifiee {
  return {
    plageHoraireId: 1,
    heureDebut,
    heureFin: '23:00',
    type,
    nom,
    ...(titre ? { activite: { activiteId: titre, titre, themes: [], enfantsConcernes: [], duree: 20, materielRequis: [], raisonsDuChoix: [] } } : {}),
  };
}

function plan(date: string, plages: PlagePlanifiee[]): PlanningDuJour {
  return { id: 1, date, profil_id: 1, date_generation: '', jour: { date, plages } };
}

const TEXTES: TextesTable = {
  colonnePlage: 'plage',
  jourNonTravaille: 'jour non travaillé',
  libelleType: (type) => ({ accueil: 'accueil', activite_dirigee: 'activité dirigée', rituel: 'rituel' })[type] ?? type,
};

describe('groupesDeJours', () => {
  it('cuts twelve stored days into 5, 5 and 2', () => {
    const jours = Array.from({ length: 12 }, (_, i) => i);
    expect(groupesDeJours(jours).map((g) => g.length)).toEqual([5, 5, 2]);
    expect(groupesDeJours([])).toEqual([]);
  });
});

describe('joursAImprimer', () => {
  // 2026-05-04 is a Monday.
  const lundi = plan('2026-05-04', [plage('09:00', 'activite_dirigee', 'atelier', 'Parcours')]);
  const mercrediOff = plan('2026-05-06', []);
  const mercrediVide = plan('2026-05-06', [plage('09:00', 'activite_dirigee', 'atelier')]);
  const samediVide = plan('2026-05-09', [plage('09:00', 'activite_dirigee', 'atelier')]);
  const samediOff = plan('2026-05-09', []);
  const samediActif = plan('2026-05-09', [plage('09:00', 'activite_dirigee', 'atelier', 'Comptine')]);
  const semaine = new Set(['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi']);

  it.each<[string, PlanningDuJour[], ReadonlySet<string>, string[]]>([
    ['her working days, days off among them, are kept', [lundi, mercrediOff], semaine, ['2026-05-04', '2026-05-06']],
    ['a weekend she does not work is left out, empty or with empty slots', [lundi, samediVide, samediOff], semaine, ['2026-05-04']],
    ['a day outside her week is left out, even with an activity an older plan gave it', [lundi, samediActif], semaine, ['2026-05-04']],
    ['a day she does not work is left out', [lundi, mercrediVide], new Set(['lundi']), ['2026-05-04']],
    ['no working day known: only days with activities', [lundi, mercrediOff, samediVide], new Set(), ['2026-05-04']],
  ])('%s', (_, plans, jours, dates) => {
    expect(joursAImprimer(plans, jours).map((p) => p.date)).toEqual(dates);
  });
});

describe('tableDuGroupe', () => {
  const groupe = [
    // Slots are read in start order, whatever order they were stored in.
    plan('2026-05-04', [
      plage('10:00', 'activite_dirigee', 'atelier'),
      plage('09:00', 'activite_dirigee', 'activité matin', 'Parcours'),
      plage('09:00', 'rituel', '', 'Bonjour'),
    ]),
    plan('2026-05-05', []),
    plan('2026-05-09', [plage('08:00', 'accueil', 'accueil échelonné'), plage('09:00', 'rituel', '  ', 'Comptine'), plage('14:30', 'mystere')]),
  ];

  it.each([
    ['fr-FR', ['lundi 4/5', 'mardi 5/5', 'samedi 9/5'], '8h00 · accueil échelonné'],
    ['en-GB', ['Monday 04/05', 'Tuesday 05/05', 'Saturday 09/05'], '08:00 · accueil échelonné'],
    ['es-ES', ['lunes, 4/5', 'martes, 5/5', 'sábado, 9/5'], '08:00 · accueil échelonné'],
    ['de-DE', ['Montag, 4.5.', 'Dienstag, 5.5.', 'Samstag, 9.5.'], '08:00 · accueil échelonné'],
  ])('%s: one column per day in the language\'s short form, and its times', (locale, jours, premiereLigne) => {
    const table = tableDuGroupe(groupe, locale, TEXTES);
    expect(table.head).toEqual(['plage', ...jours]);
    expect(table.body[0][0]).toBe(premiereLigne);
  });

  it('rows by start time and her slot names; cells give the title, the slot name or a dash; a day off is one cell', () => {
    const jourOff = { content: 'jour non travaillé', rowSpan: 5 };
    expect(tableDuGroupe(groupe, 'fr-FR', TEXTES).body).toEqual([
      ['8h00 · accueil échelonné', '—', jourOff, 'accueil échelonné'],
      ['9h00 · activité matin', 'Parcours', '—'],
      // An unnamed slot goes by its kind.
      ['9h00 · rituel', 'Bonjour', 'Comptine'],
      ['10h00 · atelier', 'atelier', '—'],
      ['14h30 · mystere', '—', 'mystere'],
    ]);
  });

  it('a group of days off still has one row saying so', () => {
    const jourOff = { content: 'jour non travaillé', rowSpan: 1 };
    expect(tableDuGroupe([plan('2026-05-04', []), plan('2026-05-05', [])], 'fr-FR', TEXTES).body).toEqual([['', jourOff, jourOff]]);
  });

  it('prints under an activity the children kept apart from it, with the names of those still known', () => {
    const avecBebe = plage('09:00', 'activite_dirigee', 'atelier', 'Enfiler des perles');
    avecBebe.activite!.enfantsAPart = [{ id: 1, raison: 'petits_objets' }, { id: 7, raison: 'age' }];
    const enfants = new Map([[1, { date_naissance: '2025-08-01', prenom: 'Lou' }]]);
    const textes: TextesTable = {
      ...TEXTES,
      aPart: (activite) => texteAPart(activite, enfants, translate, new Date(2026, 4, 4)),
    };
    expect(tableDuGroupe([plan('2026-05-04', [avecBebe])], 'fr-FR', textes).body).toEqual([
      ['9h00 · atelier', 'Enfiler des perles\nà part : Lou (9 mois, petits objets : à garder à distance)'],
    ]);
  });
});
