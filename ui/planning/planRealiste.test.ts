// Plans as a childminder gets them: the built-in catalogue, the default day profile and a
// library of the common things a home holds, over 30 days, for groups of every kind of ages and
// for children with allergies written as parents write them.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { normaliserTexte, type Activite } from '../catalogue';
import type { Plage } from '../day';
import { activite, catalogueIntegre, enfant, materiel, plagesParDefaut, suite } from '../test/planningFixtures';
import { ageEnMois, startOfWeek, toIsoDate } from '../app/dates';
import { filtresDuGroupe, filtresDuRun } from './filtres';
import { autreIdee, genererOuRefuser, genererPlanning } from './generateur';
import { PREFERENCES_PAR_DEFAUT, type ContextePlanning, type EnfantPlanning, type JourPlanifie } from './records';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 2, 1, 9));
});
afterEach(() => vi.useRealTimers());

const LUNDI = new Date(2026, 2, 2, 8);
const SEMAINE = ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'];

const CATALOGUE: Activite[] = catalogueIntegre();

const BIBLIOTHEQUE = [
  'crayons de couleur', 'gros crayons de cire', 'feutres', 'feuilles de papier', 'pâte à modeler', 'blocs en bois', 'ballons',
  'foulards', 'livres', 'coussins', 'gommettes', 'peinture', 'pinceaux', 'ciseaux à bouts ronds', 'colle en bâton', 'cartons',
  'gobelets', 'bols', 'cuillères en bois', 'paniers', 'balles', 'cerceaux', 'tapis', 'poupées', 'peluches', 'dînette',
  'voitures', 'puzzles', 'perles', 'lacets', 'instruments de musique', 'tambourin', 'imagier', 'marionnettes', 'bassine',
  'seau', 'pelles', 'craies', 'ruban adhésif', 'boîtes à chaussures',
].map((nom, i) => materiel(i + 1, nom));

const PLAGES: Plage[] = plagesParDefaut();

function contexte(champs: Partial<ContextePlanning> = {}): ContextePlanning {
  return { catalogue: CATALOGUE, profilPlages: PLAGES, materielDispo: BIBLIOTHEQUE, mappingMateriel: new Map(), rng: graine(7), ...champs };
}

/** A seeded random source (a small linear congruential generator). */
function graine(valeur: number): () => number {
  let etat = valeur;
  return () => {
    etat = (etat * 1103515245 + 12345) % 2147483648;
    return etat / 2147483648;
  };
}

/** A child of `mois` months on the run's day, present Monday to Friday. */
function age(id: number, prenom: string, mois: number, champs: Partial<EnfantPlanning> = {}): EnfantPlanning {
  const naissance = toIsoDate(new Date(2026, 2 - mois, 1));
  return enfant(id, { prenom, date_naissance: naissance, jours_presence: SEMAINE, ...champs });
}

const activites = (jour: JourPlanifie) => jour.plages.flatMap((p) => (p.activite ? [p.activite] : []));
const PAR_ID = new Map(CATALOGUE.map((a) => [a.id, a]));

const GROUPES: Array<[string, EnfantPlanning[]]> = [
  ['6 months to 5 years', [age(1, 'Noah', 6), age(2, 'Lina', 15), age(3, 'Léo', 24), age(4, 'Jade', 36), age(5, 'Tom', 60)]],
  ['a baby alone', [age(1, 'Noah', 6)]],
  ['babies and toddlers', [age(1, 'Noah', 8), age(2, 'Lina', 10), age(3, 'Léo', 20)]],
  ['toddlers and a school child', [age(1, 'Lina', 20), age(2, 'Léo', 28), age(3, 'Sacha', 74)]],
  ['all 3 to 5 years', [age(1, 'Jade', 36), age(2, 'Tom', 48), age(3, 'Emma', 58)]],
];

describe('30 days of a realistic plan', () => {
  it.each(GROUPES)('%s', (_nom, enfants) => {
    const { joursPlanifies } = genererPlanning({ nombreJours: 30, dateDebut: LUNDI, enfantsPresents: enfants }, contexte());
    const ouvres = joursPlanifies.filter((j) => ![0, 6].includes(new Date(`${j.date}T12:00`).getDay()));
    const ouvertes = ouvres.flatMap((j) => j.plages.filter((p) => p.type.startsWith('activite')));
    const remplies = ouvertes.filter((p) => p.activite);
    expect(remplies.length / ouvertes.length).toBeGreaterThanOrEqual(0.9);

    for (const jour of joursPlanifies) {
      const ids = activites(jour).map((a) => a.activiteId);
      expect(new Set(ids).size, `${jour.date}: ${ids.join(' ')}`).toBe(ids.length);
      expect(jour.plages.filter((p) => p.nom === 'repas' || p.nom === 'sieste' || p.nom === 'goûter').every((p) => !p.activite)).toBe(true);
    }

    // What the group may be offered at all: its ages, size and allergies, and the library.
    const groupe = { enfants, bornesAges: { min: 6, max: 60 }, materielDispo: BIBLIOTHEQUE, mappingMateriel: new Map() };
    const candidats = CATALOGUE.filter((a) => filtresDuRun(a, groupe) && filtresDuGroupe(a, groupe));
    const fois = new Map<string, number>();
    for (const a of joursPlanifies.flatMap(activites)) fois.set(a.activiteId, (fois.get(a.activiteId) ?? 0) + 1);
    if (candidats.length >= 30) expect(Math.max(...fois.values())).toBeLessThanOrEqual(4);

    // Seasonal activities come and go with their window: the week's themes count the others.
    const themesCandidats = new Set(candidats.filter((a) => !a.saison_debut).map((a) => a.theme_principal));
    if (themesCandidats.size >= 5) {
      const parSemaine = new Map<string, Set<string>>();
      for (const jour of ouvres) {
        const semaine = toIsoDate(startOfWeek(new Date(`${jour.date}T12:00`)));
        const themes = parSemaine.get(semaine) ?? new Set();
        for (const a of activites(jour)) themes.add(a.themes[0]);
        parSemaine.set(semaine, themes);
      }
      // The last week holds two days only.
      for (const [semaine, themes] of parSemaine) if (semaine < '2026-03-30') expect(themes.size, semaine).toBeGreaterThanOrEqual(5);
    }
  });

  it('names each child kept apart for its age, and plans for every other child', () => {
    const enfants = GROUPES[0][1];
    const { joursPlanifies } = genererPlanning({ nombreJours: 10, dateDebut: LUNDI, enfantsPresents: enfants }, contexte());
    let nommes = 0;
    for (const planifiee of joursPlanifies.flatMap(activites)) {
      const a = PAR_ID.get(planifiee.activiteId)!;
      const tropJeunes = enfants.filter((e) => ageEnMois(e.date_naissance)! < a.age_min_mois).map((e) => e.id);
      const aPart = planifiee.enfantsAPart ?? [];
      expect(aPart.filter((e) => e.raison === 'age').map((e) => e.id)).toEqual(tropJeunes);
      expect([...planifiee.enfantsConcernes, ...aPart.map((e) => e.id)].sort()).toEqual(enfants.map((e) => e.id).sort());
      nommes += tropJeunes.length;
    }
    // A group from 6 months to 5 years never has one activity for all.
    expect(nommes).toBeGreaterThan(0);
  });
});

// Words that betray each family in an activity's French texts, written apart from the planner's
// own table: what a reader would look for.
const TRAHI: Record<string, RegExp> = {
  gluten: /\b(farines?|bles?|pates?|semoules?|pains?|biscuits?|gateaux?|crepes?|couscous|orge|seigle|gluten|crackers?)\b/,
  lait: /\b(lait|beurre|fromages?|yaourts?|cremes?|lactose)\b/,
  fruits_a_coque: /\b(noix|noisettes?|amandes?|pistaches?|cajou|pecan|macadamia)\b/,
  arachide: /\b(arachides?|cacahuetes?|cacahouetes?)\b/,
  oeuf: /\b(oeufs?|meringues?|mayonnaise)\b/,
};

const texteFrancais = (a: Activite) => normaliserTexte([a.titre, a.materiel_texte, a.deroule, a.variations, a.conseils_securite].join(' '));

describe('allergies kept out of a month of plans', () => {
  const ALLERGIES: Array<[string, keyof typeof TRAHI]> = [
    ['allergie au gluten', 'gluten'],
    ['maladie cœliaque', 'gluten'],
    ['coeliaque', 'gluten'],
    ['celiac disease', 'gluten'],
    ['Zöliakie', 'gluten'],
    ['celiaquía', 'gluten'],
    ['allergique au blé', 'gluten'],
    ['wheat allergy', 'gluten'],
    ['intolérance à la farine', 'gluten'],
    ['APLV', 'lait'],
    ['PLV', 'lait'],
    ['intolérant au lactose', 'lait'],
    ['protéines de lait de vache', 'lait'],
    ['milk', 'lait'],
    ['Kuhmilchallergie', 'lait'],
    ['alergia a la leche', 'lait'],
    ['pistaches', 'fruits_a_coque'],
    ['fruits à coque', 'fruits_a_coque'],
    ['tree nuts', 'fruits_a_coque'],
    ['Haselnüsse', 'fruits_a_coque'],
    ['frutos secos', 'fruits_a_coque'],
    ['NOISETTES et amandes', 'fruits_a_coque'],
    ['cacahouètes', 'arachide'],
    ['cacahuètes', 'arachide'],
    ['arachides', 'arachide'],
    ['peanuts', 'arachide'],
    ['Erdnüsse', 'arachide'],
    ['œufs', 'oeuf'],
    ['allergic to eggs', 'oeuf'],
    ['huevo', 'oeuf'],
    ['Hühnerei', 'oeuf'],
  ];

  it.each(ALLERGIES)('"%s" keeps out every activity naming %s', (allergies, famille) => {
    const enfants = [age(1, 'Léo', 30, { allergies }), age(2, 'Jade', 40)];
    // Every material counts as available, so that only the allergy can keep an activity out.
    const materielDispo = CATALOGUE.map((a, i) => materiel(i + 1, a.materiel_texte));
    const places = [LUNDI, new Date(2026, 9, 5, 8), new Date(2026, 1, 2, 8)].flatMap(
      (debut) => genererPlanning({ nombreJours: 30, dateDebut: debut, enfantsPresents: enfants }, contexte({ materielDispo, rng: suite(0.5) })).joursPlanifies,
    );
    const ids = places.flatMap(activites).map((a) => a.activiteId);
    expect(ids.length).toBeGreaterThan(100);
    const fautifs = [...new Set(ids)].filter((id) => TRAHI[famille].test(texteFrancais(PAR_ID.get(id)!)));
    expect(fautifs).toEqual([]);
  });

  it('the same activities are placed for a child without allergies', () => {
    const enfants = [age(1, 'Léo', 30), age(2, 'Jade', 40)];
    const materielDispo = CATALOGUE.map((a, i) => materiel(i + 1, a.materiel_texte));
    const { joursPlanifies } = genererPlanning({ nombreJours: 30, dateDebut: LUNDI, enfantsPresents: enfants }, contexte({ materielDispo, rng: suite(0.5) }));
    const ids = joursPlanifies.flatMap(activites).map((a) => PAR_ID.get(a.activiteId)!);
    expect(ids.some((a) => TRAHI.gluten.test(texteFrancais(a)))).toBe(true);
  });
});

describe('runs that must not store anything', () => {
  const enfants = [age(1, 'Léo', 30)];

  it.each<[string, Partial<ContextePlanning>, EnfantPlanning[], string]>([
    ['a profile without an activity slot', { profilPlages: PLAGES.filter((p) => !p.type.startsWith('activite')) }, enfants, 'aucune_plage_activite'],
    ['a profile whose activity slots are all protected', { profilPlages: PLAGES.map((p) => ({ ...p, est_protegee: true })) }, enfants, 'aucune_plage_activite'],
    ['no child registered', {}, [], 'aucun_enfant'],
    ['no child present on a working day', {}, [age(1, 'Léo', 30, { jours_presence: ['samedi'] })], 'aucun_enfant_present'],
  ])('%s', (_nom, champs, presents, refus) => {
    expect(genererOuRefuser({ nombreJours: 15, dateDebut: LUNDI, enfantsPresents: presents }, contexte(champs))).toEqual({ refus });
  });

  it('a child present on one working day is enough', () => {
    const resultat = genererOuRefuser({ nombreJours: 15, dateDebut: LUNDI, enfantsPresents: [age(1, 'Léo', 30, { jours_presence: ['mercredi'] })] }, contexte());
    expect('resultat' in resultat && resultat.resultat.joursPlanifies.every((j) => j.plages.length > 0)).toBe(true);
  });
});

describe('the cause of an empty plan', () => {
  const run = (enfants: EnfantPlanning[], champs: Partial<ContextePlanning> = {}) =>
    genererPlanning({ nombreJours: 5, dateDebut: LUNDI, enfantsPresents: enfants }, contexte(champs)).alertes.map((a) => [a.code, a.params]);

  it.each<[string, EnfantPlanning[], Partial<ContextePlanning>, unknown[]]>([
    ['an empty library', [age(1, 'Léo', 30)], { materielDispo: [], catalogue: CATALOGUE.filter((a) => a.materiel_texte !== '') }, ['aucun_materiel', undefined]],
    ['a child no activity suits', [age(1, 'Léo', 30)], { catalogue: [activite('B', { age_max_mois: 12 }), activite('G', { age_min_mois: 40, age_max_mois: 48 }), activite('M', { age_min_mois: 20, age_max_mois: 24 })] }, ['ages_du_groupe', { prenom: 'Léo', ageMois: 30 }]],
    ['an allergy', [age(1, 'Léo', 30, { allergies: 'gluten' })], { catalogue: [activite('P', { titre: 'pâte à sel' }), activite('F', { materiel_texte: 'farine' })] }, ['allergies', { prenoms: 'Léo' }]],
    ['too few activities for the slots', [age(1, 'Léo', 30)], { catalogue: [activite('A'), activite('B')] }, ['trop_peu_activites', undefined]],
  ])('%s', (_nom, enfants, champs, premiere) => {
    expect(run(enfants, champs)[0]).toEqual(premiere);
  });
});

it('singular and plural names of the library give the same plan', () => {
  const enfants = GROUPES[0][1];
  // "bois" has no plural mark to drop.
  const auSingulier = BIBLIOTHEQUE.map((m) => ({ ...m, nom: m.nom.replace(/\b(?!bois\b)(\w+)s\b/g, '$1') }));
  const plan = (materielDispo: typeof BIBLIOTHEQUE) =>
    genererPlanning({ nombreJours: 10, dateDebut: LUNDI, enfantsPresents: enfants }, contexte({ materielDispo, rng: graine(3) })).joursPlanifies.flatMap(activites).map((a) => a.activiteId);
  expect(auSingulier.map((m) => m.nom)).toContain('coussin');
  expect(plan(auSingulier)).toEqual(plan(BIBLIOTHEQUE));
});

it('another idea never offers an activity of the day', () => {
  const enfants = GROUPES[4][1];
  const { joursPlanifies } = genererPlanning({ nombreJours: 5, dateDebut: LUNDI, enfantsPresents: enfants }, contexte());
  for (const jour of joursPlanifies) {
    const ids = activites(jour).map((a) => a.activiteId);
    for (const [i, slot] of jour.plages.entries()) {
      if (!slot.activite) continue;
      const autres = ids.filter((id) => id !== slot.activite!.activiteId);
      for (let essai = 0; essai < 5; essai++) {
        const choix = autreIdee(PLAGES[i], slot.activite.activiteId, CATALOGUE, {
          enfants,
          meteo: 'favorable',
          contexte: 'normal',
          materielDispo: BIBLIOTHEQUE,
          mappingMateriel: new Map(),
          scoring: { themesRecents: [], comptesThemes: {}, totalActivitesChoisies: 0, idsRecemmentUsees: new Set(), exclureCategoriesRecentes: true, equilibreSurPeriode: true, exterieurSiBeau: true, meteoFavorable: true },
          prefs: { ...PREFERENCES_PAR_DEFAUT, varieteParJour: 'haute' },
          idsExclus: autres,
          dateDuJour: jour.date,
          rng: graine(essai),
        });
        expect(choix && [slot.activite.activiteId, ...autres].includes(choix.activite.id)).toBeFalsy();
      }
    }
  }
});

describe('what a run remembers between slots and between runs', () => {
  // Allergies, half days and a school child make groups that change from slot to slot.
  const MELANGE: EnfantPlanning[] = [
    age(1, 'Lina', 20, { allergies: 'lait, œufs' }),
    age(2, 'Jade', 40, { demi_journees: { mardi: { matin: true, aprem: false } } }),
    age(3, 'Sacha', 74, { allergies: 'fraises' }),
  ];

  it.each([...GROUPES, ['mixed allergies and half days', MELANGE] as [string, EnfantPlanning[]]])(
    '%s: the same plan on the records a run already read as on fresh ones',
    (_nom, enfants) => {
      const demande = { nombreJours: 30, dateDebut: LUNDI, enfantsPresents: enfants };
      const premier = genererPlanning(demande, contexte());
      expect(genererPlanning(demande, contexte())).toEqual(premier);
      const frais = CATALOGUE.map((a) => ({ ...a, themes_secondaires: [...a.themes_secondaires] }));
      expect(genererPlanning({ ...demande, enfantsPresents: enfants.map((e) => ({ ...e })) }, contexte({ catalogue: frais }))).toEqual(premier);
    },
  );
});
