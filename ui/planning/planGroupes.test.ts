// A month of plans for the groups a home childminder really has, babies first, against libraries
// from empty to complete, in January: nobody below an activity's age takes part in it, nobody
// under three in one with small objects, no activity comes back a third time in a week while
// another one could take its place, and a group offered few activities is told why.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Activite } from '../catalogue';
import type { Plage } from '../day';
import { catalogueIntegre, enfant, materiel, plagesParDefaut, scoring } from '../test/planningFixtures';
import { ageEnMois, startOfWeek, toIsoDate } from '../app/dates';
import type { Materiel } from '../material';
import { bornesAgesCatalogue, passeFiltresDurs } from './filtres';
import { ID_MOTRICITE_LIBRE, genererPlanning } from './generateur';
import { AGE_SANS_PETITS_OBJETS, parlePetitsObjets } from './petitsObjets';
import { meteoDuMois } from './saisons';
import { PREFERENCES_PAR_DEFAUT, type ActivitePlanifiee, type EnfantPlanning, type JourPlanifie } from './records';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 0, 4, 9));
});
afterEach(() => vi.useRealTimers());

const LUNDI = new Date(2026, 0, 5, 8); // Monday 5 January 2026
const SEMAINE = ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'];

const CATALOGUE: Activite[] = catalogueIntegre();
const PAR_ID = new Map(CATALOGUE.map((a) => [a.id, a]));
const BORNES = bornesAgesCatalogue(CATALOGUE)!;

const PLAGES: Plage[] = plagesParDefaut();

const noms = (liste: string[]) => liste.map((nom, i) => materiel(i + 1, nom));
const BIBLIOTHEQUES: Array<[string, Materiel[]]> = [
  ['an empty library', []],
  ['5 items', noms(['feuilles de papier', 'crayons de couleur', 'ballons', 'livres', 'coussins'])],
  [
    'about 40 items',
    noms([
      'crayons de couleur', 'gros crayons de cire', 'feutres', 'feuilles de papier', 'pâte à modeler', 'blocs en bois', 'ballons',
      'foulards', 'livres', 'coussins', 'gommettes', 'peinture', 'pinceaux', 'ciseaux à bouts ronds', 'colle en bâton', 'cartons',
      'gobelets', 'bols', 'cuillères en bois', 'paniers', 'balles', 'cerceaux', 'tapis', 'poupées', 'peluches', 'dînette',
      'voitures', 'puzzles', 'perles', 'lacets', 'instruments de musique', 'tambourin', 'imagier', 'marionnettes', 'bassine',
      'seau', 'pelles', 'craies', 'ruban adhésif', 'boîtes à chaussures',
    ]),
  ],
  ['a complete library', CATALOGUE.map((a, i) => materiel(i + 1, a.materiel_texte))],
];

/** A child of `mois` months on the run's day, present Monday to Friday unless told otherwise. */
function age(id: number, prenom: string, mois: number, champs: Partial<EnfantPlanning> = {}): EnfantPlanning {
  return enfant(id, { prenom, date_naissance: toIsoDate(new Date(2026, 0 - mois, 1)), jours_presence: SEMAINE, ...champs });
}

const GROUPES: Array<[string, EnfantPlanning[]]> = [
  ['a baby alone', [age(1, 'Lou', 8)]],
  ['a 3-month-old alone', [age(1, 'Lou', 3)]],
  ['babies with toddlers', [age(1, 'Noah', 8), age(2, 'Lina', 10), age(3, 'Léo', 20), age(4, 'Jade', 28)]],
  ['twins of 11 months with a 3-year-old', [age(1, 'Inès', 11), age(2, 'Adam', 11), age(3, 'Jade', 38)]],
  ['five children of 5, 9, 14, 26 and 47 months', [age(1, 'Lou', 5), age(2, 'Noah', 9), age(3, 'Lina', 14), age(4, 'Léo', 26), age(5, 'Tom', 47)]],
  ['four babies of 4 to 12 months', [age(1, 'Lou', 4), age(2, 'Noah', 6), age(3, 'Lina', 9), age(4, 'Adam', 12)]],
  ['a school child on Wednesdays', [age(1, 'Léo', 20), age(2, 'Jade', 30), age(3, 'Sacha', 74, { jours_presence: ['mercredi'] })]],
];

/** A seeded random source (a small linear congruential generator). */
function graine(valeur: number): () => number {
  let etat = valeur;
  return () => {
    etat = (etat * 1103515245 + 12345) % 2147483648;
    return etat / 2147483648;
  };
}

const CAUSES_DITES = ['aucun_materiel', 'materiel_limite', 'motricite_libre', 'ages_du_groupe', 'variete_ages', 'variete_materiel', 'variete_taille_groupe'];
const estPlageActivite = (p: { type: string }) => p.type === 'activite_dirigee' || p.type === 'activite_exterieure';
const semaineDe = (date: string) => toIsoDate(startOfWeek(new Date(`${date}T12:00`)));

/** The children of a planned slot: those taking part and those kept apart. */
function enfantsDeLaPlage(activite: ActivitePlanifiee | undefined, presents: EnfantPlanning[]): EnfantPlanning[] {
  if (!activite) return presents;
  const ids = [...activite.enfantsConcernes, ...(activite.enfantsAPart ?? []).map((e) => e.id)];
  return presents.filter((e) => ids.includes(e.id));
}

interface PlageVue {
  jour: JourPlanifie;
  index: number;
  enfants: EnfantPlanning[];
  /** Every catalogue activity the hard filters let into the slot. */
  candidates: Activite[];
}

/** Each activity slot of an active day with its children and the candidates the hard filters allow. */
function plagesVues(jours: JourPlanifie[], enfants: EnfantPlanning[], materielDispo: Materiel[]): PlageVue[] {
  const vues: PlageVue[] = [];
  const seasonalWeeks = new Set<string>();
  for (const jour of jours) {
    const jourSemaine = SEMAINE[new Date(`${jour.date}T12:00`).getDay() - 1];
    const presents = enfants.filter((e) => jourSemaine && e.jours_presence.includes(jourSemaine));
    jour.plages.forEach((plage, index) => {
      if (!estPlageActivite(plage) || presents.length === 0 || PLAGES[index].est_protegee) return;
      const groupe = enfantsDeLaPlage(plage.activite, presents);
      const ctx = {
        enfants: groupe,
        bornesAges: BORNES,
        meteo: meteoDuMois(jour.date),
        contexte: 'normal' as const,
        materielDispo,
        mappingMateriel: new Map<string, number[]>(),
        scoring: scoring(),
        prefs: PREFERENCES_PAR_DEFAUT,
        dateDuJour: jour.date,
        saisonDejaPlaceeCetteSemaine: seasonalWeeks.has(semaineDe(jour.date)),
      };
      vues.push({ jour, index, enfants: groupe, candidates: CATALOGUE.filter((a) => passeFiltresDurs(a, PLAGES[index], ctx)) });
      if (plage.activite && PAR_ID.get(plage.activite.activiteId)?.fete_id) seasonalWeeks.add(semaineDe(jour.date));
    });
  }
  return vues;
}

const cas = GROUPES.flatMap(([groupe, enfants]) => BIBLIOTHEQUES.map(([bibliotheque, materiels]) => [groupe, bibliotheque, enfants, materiels] as const));

describe('a month of plans for every kind of group', () => {
  it.each(cas)('%s, %s', (_groupe, _bibliotheque, enfants, materielDispo) => {
    const { joursPlanifies, alertes } = genererPlanning(
      { nombreJours: 30, dateDebut: LUNDI, enfantsPresents: enfants },
      { catalogue: CATALOGUE, profilPlages: PLAGES, materielDispo, mappingMateriel: new Map(), rng: graine(11) },
    );
    const agesParId = new Map(enfants.map((e) => [e.id, ageEnMois(e.date_naissance)!]));
    const vues = plagesVues(joursPlanifies, enfants, materielDispo);
    const parSemaine = new Map<string, Map<string, number>>();
    for (const { jour, index, enfants: groupe, candidates } of vues) {
      const planifiee = jour.plages[index].activite;
      if (!planifiee) continue;
      // Every child of the slot either takes part or is named as kept apart.
      expect([...planifiee.enfantsConcernes, ...(planifiee.enfantsAPart ?? []).map((e) => e.id)].sort()).toEqual(groupe.map((e) => e.id).sort());
      const ages = planifiee.enfantsConcernes.map((id) => agesParId.get(id)!);
      if (planifiee.activiteId === ID_MOTRICITE_LIBRE) {
        expect(Math.max(...ages)).toBeLessThan(6);
        continue;
      }
      const a = PAR_ID.get(planifiee.activiteId)!;
      expect(ages.every((mois) => mois >= a.age_min_mois), `${jour.date} ${a.id} ${ages.join()}`).toBe(true);
      if (parlePetitsObjets(a)) expect(ages.every((mois) => mois >= AGE_SANS_PETITS_OBJETS), `${jour.date} ${a.id} ${ages.join()}`).toBe(true);
      if (a.nb_enfants_max != null) expect(ages.length).toBeLessThanOrEqual(a.nb_enfants_max);

      // A third time in the week only when nothing else was left for the slot.
      const semaine = parSemaine.get(semaineDe(jour.date)) ?? new Map<string, number>();
      parSemaine.set(semaineDe(jour.date), semaine);
      const fois = semaine.get(a.id) ?? 0;
      if (fois >= 2) {
        const duJour = jour.plages.flatMap((p) => (p.activite ? [p.activite.activiteId] : []));
        const autres = candidates.filter((c) => !duJour.includes(c.id) && (semaine.get(c.id) ?? 0) < 2);
        expect(autres.map((c) => c.id), `${jour.date} ${a.id} a third time`).toEqual([]);
      }
      semaine.set(a.id, fois + 1);
    }

    // A group offered fewer activities than a third of its slots is told why.
    const parGroupe = new Map<string, { plages: number; candidates: Set<string> }>();
    for (const vue of vues) {
      const cle = vue.enfants.map((e) => e.id).join();
      const g = parGroupe.get(cle) ?? { plages: 0, candidates: new Set<string>() };
      g.plages += 1;
      for (const c of vue.candidates) g.candidates.add(c.id);
      parGroupe.set(cle, g);
    }
    const peu = [...parGroupe.values()].some((g) => g.candidates.size * 3 < g.plages);
    if (peu) expect(alertes.map((a) => a.code).filter((code) => CAUSES_DITES.includes(code))).not.toEqual([]);
    if (materielDispo.length === 0) expect(alertes.map((a) => a.code)).toContain('aucun_materiel');
  });

  it('a 3-month-old alone gets calm free movement and a word about her age, no activity she cannot do', () => {
    const lou = age(1, 'Lou', 3);
    const { joursPlanifies, alertes } = genererPlanning(
      { nombreJours: 5, dateDebut: LUNDI, enfantsPresents: [lou] },
      { catalogue: CATALOGUE, profilPlages: PLAGES, materielDispo: BIBLIOTHEQUES[3][1], mappingMateriel: new Map(), rng: graine(5) },
    );
    const activites = joursPlanifies.flatMap((j) => j.plages.flatMap((p) => (p.activite ? [p.activite] : [])));
    expect(activites.length).toBe(15);
    expect(new Set(activites.map((a) => a.activiteId))).toEqual(new Set([ID_MOTRICITE_LIBRE]));
    expect(activites.every((a) => a.energieEnfant === 'calme' && a.enfantsConcernes.join() === '1')).toBe(true);
    expect(alertes).toContainEqual({ code: 'motricite_libre', params: { prenom: 'Lou', ageMois: 3 } });
    expect(alertes.map((a) => a.code)).not.toContain('jours_sous_minimum');
  });

  it('five children are planned like four: the group takes turns, nobody is dropped for good', () => {
    const enfants = [age(1, 'Lina', 20), age(2, 'Léo', 26), age(3, 'Jade', 30), age(4, 'Tom', 40), age(5, 'Emma', 47)];
    const run = (presents: EnfantPlanning[]) =>
      genererPlanning(
        { nombreJours: 30, dateDebut: LUNDI, enfantsPresents: presents },
        { catalogue: CATALOGUE, profilPlages: PLAGES, materielDispo: BIBLIOTHEQUES[3][1], mappingMateriel: new Map(), rng: graine(2) },
      ).joursPlanifies.flatMap((j) => j.plages.flatMap((p) => (p.activite ? [p.activite] : [])));
    const cinq = run(enfants);
    const quatre = run(enfants.slice(0, 4));
    expect(cinq.length).toBe(quatre.length);
    expect(new Set(cinq.map((a) => a.activiteId)).size).toBeGreaterThanOrEqual(new Set(quatre.map((a) => a.activiteId)).size - 5);
    const enAttente = new Map<number, number>();
    for (const a of cinq) for (const e of a.enfantsAPart ?? []) if (e.raison === 'groupe') enAttente.set(e.id, (enAttente.get(e.id) ?? 0) + 1);
    expect(enAttente.size).toBeGreaterThan(1);
    // Turns are shared: nobody waits far more often than the others.
    expect(Math.max(...enAttente.values()) - Math.min(...enfants.map((e) => enAttente.get(e.id) ?? 0))).toBeLessThanOrEqual(3);
  });
});
