import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CORE_CATALOGUE,
  SEASONAL_CATALOGUE,
  normaliserTexte,
  setCatalogueLanguage,
  translateActivite,
  type Activite,
} from '../catalogue';
import { activite, enfant, materiel, plage, suite } from '../test/planningFixtures';
import { computeStatistiques, genererPlanning } from './generateur';
import type { PlanningPreferences } from '../day';
import type { ContextePlanning, DemandePlanning, JourPlanifie } from './records';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 0, 10, 9));
});
afterEach(() => vi.useRealTimers());

const LUNDI = new Date(2026, 2, 2, 8); // Monday 2 March 2026

function run(
  catalogue: Activite[],
  options: {
    jours?: number;
    debut?: Date;
    plages?: ReturnType<typeof plage>[];
    enfants?: DemandePlanning['enfantsPresents'];
    prefs?: Partial<PlanningPreferences>;
    demande?: Partial<DemandePlanning>;
    ctx?: Partial<ContextePlanning>;
  } = {},
) {
  return genererPlanning(
    {
      nombreJours: options.jours ?? 1,
      dateDebut: options.debut ?? LUNDI,
      enfantsPresents: options.enfants ?? [enfant(1)],
      preferences: options.prefs,
      ...options.demande,
    },
    {
      catalogue,
      profilPlages: options.plages ?? [plage(1, '09:30', '10:30')],
      materielDispo: [],
      mappingMateriel: new Map(),
      rng: suite(0),
      ...options.ctx,
    },
  );
}

/** The activity ids of each day, '-' for a slot without one. */
const ids = (jours: JourPlanifie[]) => jours.map((j) => j.plages.map((p) => p.activite?.activiteId ?? '-').join(' '));

const varie = (n: number) => Array.from({ length: n }, (_, i) => activite(`V${i}`, { theme_principal: ['langage', 'nature', 'creatif', 'motricite_globale'][i % 4], lieu: i % 3 === 0 ? 'les_deux' : 'interieur' }));

describe('generator run', () => {
  it('refuses a number of days outside 1 to 30', () => {
    for (const jours of [0, 31, Number.NaN]) expect(() => run([], { jours })).toThrow('nombreJours doit être entre 1 et 30');
  });

  it('leaves weekends without activities but counts their open slots, and keeps the profile’s other slots', () => {
    const plages = [plage(1, '07:30', '09:00', 'accueil'), plage(2, '09:30', '10:30'), plage(3, '10:30', '11:30', 'activite_exterieure')];
    const r = run(varie(12), { jours: 15, plages });
    expect(r.joursPlanifies.map((j) => j.date)).toEqual(Array.from({ length: 15 }, (_, i) => `2026-03-${String(2 + i).padStart(2, '0')}`));
    const vides = r.joursPlanifies.flatMap((j, i) => (j.plages.some((p) => p.activite) ? [] : [i]));
    expect(vides).toEqual([5, 6, 12, 13]);
    expect(r.joursPlanifies[5].plages.map((p) => p.type)).toEqual(['accueil', 'activite_dirigee', 'activite_exterieure']);
    expect(r.joursPlanifies.every((j) => j.plages[0].activite === undefined)).toBe(true);
    expect(r.statistiques).toMatchObject({ totalPlagesOuvertes: 30, totalActivitesPlanifiees: 22, dureeMinutesActivites: 22 * 30 });
  });

  it('forgets Friday’s themes after an inactive weekend', () => {
    const catalogue = [activite('L', { themes_secondaires: ['x'] }), activite('C', { theme_principal: 'creatif' })];
    const prefs = { varieteParJour: 'basse' as const, equilibreSurPeriode: false, delaiMaterielJours: 0, activitesMin: 1 };
    const r = run(catalogue, { jours: 5, debut: new Date(2026, 2, 5), prefs });
    expect(ids(r.joursPlanifies)).toEqual(['L', 'C', '-', '-', 'L']);
  });

  it('counts an activity as recently used for delaiMaterielJours days', () => {
    const catalogue = [activite('A', { themes_secondaires: ['x', 'y', 'z'] }), activite('B1'), activite('B2'), activite('B3')];
    const prefs = { varieteParJour: 'basse' as const, exclureCategoriesRecentes: false, equilibreSurPeriode: false, inclureWeekend: true };
    expect(ids(run(catalogue, { jours: 5, prefs }).joursPlanifies)).toEqual(['A', 'B1', 'B2', 'B3', 'A']);
    const avant = run(catalogue, { jours: 1, prefs, ctx: { idsRecemmentUsees: new Set(['A']) } });
    expect(ids(avant.joursPlanifies)).toEqual(['B1']);
  });

  it('places at most activitesMax activities a day', () => {
    const plages = [1, 2, 3, 4].map((i) => plage(i, `0${i + 4}:00`, `0${i + 4}:45`));
    const r = run(varie(8), { plages });
    expect(ids(r.joursPlanifies)[0].split(' ').filter((id) => id !== '-')).toHaveLength(3);
    expect(r.joursPlanifies[0].plages[3].activite).toBeUndefined();
  });

  it('gives each slot the children of its half day', () => {
    const matin = enfant(1, { demi_journees: { mardi: { matin: true, aprem: false } } });
    const aucun = enfant(2, { demi_journees: { mardi: { matin: false, aprem: false } } });
    const autreJour = enfant(3, { demi_journees: { lundi: { matin: true, aprem: false } } });
    const absent = enfant(4, { jours_presence: ['lundi'] });
    const plages = [plage(1, '09:30', '10:30'), plage(2, '12:00', '12:40'), plage(3, '14:00', '15:00')];
    const r = run(varie(5), { debut: new Date(2026, 2, 3), plages, enfants: [matin, aucun, autreJour, absent] });
    expect(r.joursPlanifies[0].plages.map((p) => p.activite?.enfantsConcernes)).toEqual([[1, 2, 3], [2, 3], [2, 3]]);
    const seul = run(varie(5), { debut: new Date(2026, 2, 3), plages, enfants: [matin] });
    expect(ids(seul.joursPlanifies)[0].split(' ').slice(1)).toEqual(['-', '-']);
  });

  it('allows one seasonal activity a Monday-week', () => {
    const catalogue = [activite('S1', { fete_id: 'carnaval' }), activite('S2', { fete_id: 'carnaval' }), activite('P1'), activite('P2')];
    const r = run(catalogue, {
      jours: 7,
      debut: new Date(2026, 2, 3), // Tuesday
      plages: [plage(1, '09:30', '10:30'), plage(2, '16:00', '16:30')],
      prefs: { varieteParJour: 'basse', inclureWeekend: true },
      ctx: { feteActive: (iso: string) => (iso >= '2026-03-01' ? 'carnaval' : null) },
    });
    const saisonniers = r.joursPlanifies.map((j) => j.plages.filter((p) => p.activite?.feteId).length);
    expect(saisonniers).toEqual([1, 0, 0, 0, 0, 0, 1]);
    expect(r.joursPlanifies[0].plages[0].activite?.raisonsDuChoix).toContain('thème de saison carnaval');
  });

  it('with weather adaptation off, rain changes nothing and outdoors gets no fine-weather bonus', () => {
    const dehors = activite('O', { lieu: 'exterieur' });
    const dedans = activite('I', { themes_secondaires: ['x'] });
    const pluie = { meteoPrevue: [{ date: new Date(2026, 2, 2, 18), condition: 'pluie' as const }] };
    const beau = { meteoPrevue: [{ date: new Date(2026, 2, 2, 18), condition: 'favorable' as const }] };
    const prefs = { varieteParJour: 'basse' as const };
    expect(ids(run([dedans, dehors], { prefs, demande: beau }).joursPlanifies)).toEqual(['O']);
    expect(ids(run([dedans, dehors], { prefs, demande: pluie }).joursPlanifies)).toEqual(['I']);
    expect(ids(run([dehors], { prefs, demande: pluie }).joursPlanifies)).toEqual(['-']);
    const sansMeteo = { ...prefs, adaptationMeteo: false };
    expect(ids(run([dedans, dehors], { prefs: sansMeteo, demande: pluie }).joursPlanifies)).toEqual(['I']);
    expect(ids(run([dehors], { prefs: sansMeteo, demande: pluie }).joursPlanifies)).toEqual(['O']);
  });

  it('a day without forecast is judged by its month: too cold outdoors from November to March', () => {
    const dehors = activite('O', { lieu: 'exterieur' });
    const dedans = activite('I', { themes_secondaires: ['x'] });
    const prefs = { varieteParJour: 'basse' as const };
    for (const [debut, attendu] of [
      [new Date(2026, 2, 31, 8), 'I'], // a Tuesday at the end of March
      [new Date(2026, 3, 1, 8), 'O'], // the next day, in April
      [new Date(2026, 9, 30, 8), 'O'],
      [new Date(2026, 10, 2, 8), 'I'],
    ] as const) {
      expect(ids(run([dedans, dehors], { prefs, debut }).joursPlanifies), String(debut)).toEqual([attendu]);
    }
    expect(ids(run([dedans, dehors], { prefs: { ...prefs, adaptationMeteo: false }, debut: new Date(2026, 10, 2, 8) }).joursPlanifies)).toEqual(['I']);
  });

  it('uses the day context of the date, the request’s preferences over the context’s', () => {
    const vif = activite('D', { energie_enfant: 'dynamique', themes_secondaires: ['x'] });
    const calme = activite('C');
    const fatigues = { contextes: [{ date: new Date(2026, 2, 2, 23, 59), type: 'fatigues' as const }] };
    expect(ids(run([vif, calme], { demande: fatigues }).joursPlanifies)).toEqual(['C']);
    const r = run([vif, calme], { prefs: { varieteParJour: 'basse' }, ctx: { preferences: { varieteParJour: 'haute' }, rng: suite(0.99) } });
    expect(ids(r.joursPlanifies)).toEqual(['D']);
  });

  it('plans the length of the slot capped by the activity’s maximum', () => {
    const a = activite('A', { duree_min_min: 10, duree_max_min: 20 });
    expect(run([a], { plages: [plage(1, '09:00', '09:30')] }).joursPlanifies[0].plages[0].activite?.duree).toBe(20);
    expect(run([a], { plages: [plage(1, '09:00', '09:15')] }).joursPlanifies[0].plages[0].activite?.duree).toBe(15);
  });

  it('writes a planned activity with its keys in stored order and without empty texts', () => {
    const a = activite('A', {
      titre: 'Pâte à sel',
      themes_secondaires: ['creatif'],
      materiel_texte: 'farine ; sel,, eau ',
      deroule: 'mélanger',
      benefices: '',
      conseils_securite: 'ne pas manger',
      fete_id: null,
    });
    const slot = run([a], { ctx: { materielDispo: [materiel(1, 'farine')] } }).joursPlanifies[0].plages[0];
    expect(JSON.stringify(slot)).toBe(
      '{"plageHoraireId":1,"heureDebut":"09:30","heureFin":"10:30","type":"activite_dirigee","nom":"plage 1",' +
        '"activite":{"activiteId":"A","titre":"Pâte à sel","themes":["langage","creatif"],"enfantsConcernes":[1],"duree":30,' +
        '"materielRequis":["farine","sel","eau"],"raisonsDuChoix":["thème langage"],"deroule":"mélanger",' +
        '"conseilsSecurite":"ne pas manger","lieu":"interieur","energieEnfant":"moderee"}}',
    );
  });
});

describe('statistics and alerts', () => {
  it('a day without children says so, and only that', () => {
    const r = run(varie(3), { debut: new Date(2026, 2, 3), enfants: [enfant(1, { jours_presence: ['lundi'] })] });
    expect(r.alertes).toEqual([{ code: 'aucun_enfant_present' }]);
  });

  it('names what a period lacks, from five days on', () => {
    const dedans = [activite('A'), activite('B')];
    const prefs = { inclureWeekend: true, activitesMin: 2 };
    const cinq = run(dedans, { jours: 5, prefs });
    expect(cinq.alertes).toEqual([
      { code: 'aucun_materiel' },
      { code: 'aucune_activite_exterieure' },
      { code: 'aucune_motricite_globale' },
      { code: 'jours_sous_minimum', params: { count: 5, min: 2 } },
    ]);
    expect(run(dedans, { jours: 4, prefs }).alertes).toEqual([{ code: 'aucun_materiel' }, { code: 'jours_sous_minimum', params: { count: 4, min: 2 } }]);
    const bibliotheque = Array.from({ length: 12 }, (_, i) => materiel(i + 1, `objet ${i}`));
    const complet = run([activite('M', { theme_principal: 'motricite_globale', lieu: 'les_deux' })], { jours: 5, prefs: { activitesMin: 1 }, ctx: { materielDispo: bibliotheque } });
    expect(complet.alertes).toEqual([]);
  });

  it('counts themes and outdoor days from the catalogue, unknown activities in the totals only', () => {
    const catalogue = [activite('A', { theme_principal: 'nature', lieu: 'exterieur' }), activite('B', { lieu: 'les_deux' }), activite('C')];
    const slot = (id: number, activiteId?: string, duree = 20) => ({
      plageHoraireId: id, heureDebut: '09:00', heureFin: '10:00', type: id === 9 ? 'repas' : 'activite_dirigee', nom: 'x',
      ...(activiteId ? { activite: { activiteId, titre: activiteId, themes: [], enfantsConcernes: [], duree, materielRequis: [], raisonsDuChoix: [] } } : {}),
    });
    const jours: JourPlanifie[] = [
      { date: '2026-03-02', plages: [slot(1, 'A'), slot(2, 'A', 15), slot(9)] },
      { date: '2026-03-03', plages: [slot(1, 'C'), slot(2, 'X', 5)] },
      { date: '2026-03-04', plages: [slot(1, 'B'), slot(2)] },
      { date: '2026-03-05', plages: [] },
    ];
    expect(computeStatistiques(jours, catalogue)).toEqual({
      totalActivitesPlanifiees: 5,
      totalPlagesOuvertes: 6,
      repartitionThemes: { nature: 2, langage: 2 },
      dureeMinutesActivites: 80,
      joursAvecExterieur: 2,
    });
  });
});

describe('allergies with the catalogue shown in English', () => {
  afterAll(() => setCatalogueLanguage('fr'));

  const mentionneLait = (texte: string) => /(^|[^a-z])lait([^a-z]|$)/.test(normaliserTexte(texte));
  const laitEnFrancais = (a: Activite) => mentionneLait(`${a.textes_fr?.titre} ${a.textes_fr?.materiel_texte} ${a.textes_fr?.deroule}`);

  async function catalogueAnglais(): Promise<Activite[]> {
    await setCatalogueLanguage('en');
    return [...CORE_CATALOGUE, ...SEASONAL_CATALOGUE].map((e) =>
      translateActivite(activite(e.id, { ...e, themes_secondaires: e.themes_secondaires ?? [], nb_enfants_min: e.nb_enfants_min ?? null, nb_enfants_max: e.nb_enfants_max ?? null })),
    );
  }

  it.each(['lait', 'milk'])('a child allergic to "%s" never gets an activity whose French texts hold "lait"', async (allergie) => {
    const catalogue = await catalogueAnglais();
    const avecLait = catalogue.filter(laitEnFrancais);
    expect(avecLait.map((a) => a.id).sort()).toEqual(['ACTS30']);
    expect(avecLait.every((a) => !mentionneLait(`${a.titre} ${a.materiel_texte} ${a.deroule}`))).toBe(true);
    // Every material is available and the seasonal theme of these two is the day's, so only the
    // allergy keeps them out.
    const materielDispo = catalogue.map((a, i) => materiel(i, a.materiel_texte));
    const periodes = [
      { debut: new Date(2026, 1, 2), fete: 'jour_des_crepes' },
    ];
    const places = (liste: Activite[], enfants: DemandePlanning['enfantsPresents']) =>
      periodes
        .flatMap(({ debut, fete }) =>
          run(liste, { jours: 10, debut, enfants, plages: [plage(1, '09:30', '10:30'), plage(2, '16:00', '17:00')], ctx: { materielDispo, feteActive: fete, rng: suite(0) } }).joursPlanifies,
        )
        .flatMap((j) => j.plages.flatMap((p) => (p.activite ? [p.activite.activiteId] : [])));
    const allergique = enfant(2, { allergies: `allergie : ${allergie}` });
    const quelques = [...catalogue.filter((a) => !a.fete_id).slice(0, 10), ...catalogue.filter(laitEnFrancais)];
    expect(places(quelques, [enfant(1)])).toEqual(expect.arrayContaining(['ACTS30']));
    expect(places(quelques, [enfant(1), allergique]).filter((id) => id === 'ACTS30')).toEqual([]);
    const toutes = places(catalogue, [enfant(1), allergique]);
    expect(toutes.length).toBeGreaterThan(12);
    expect(toutes.filter((id) => id === 'ACTS30')).toEqual([]);
  });
});
