// The planning page's store against the real host and database.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { closeDb, getDb } from '../db';
import { ensureDefaultProfil, listProfilsJournee } from '../day';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { addDays, toIsoDate } from '../app/dates';
import { saveJoursTravail } from '../profile';
import { createMateriel } from '../material';
import { listLatestPlanning, loadLatestDayPlanning, saveDayPlanning } from './planningRepo';
import { createPlanningStore } from './planningStore';
import type { PlagePlanifiee } from './records';

let host: TestHost;
let profilId: number;

beforeAll(async () => {
  host = await startTestHost();
  await ensureDefaultProfil();
  profilId = (await listProfilsJournee()).find((p) => p.is_default)!.id;
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});
beforeEach(async () => {
  await (await getDb()).execute('DELETE FROM planning');
});

const LUNDI = new Date(2099, 2, 2);
const jour = (n: number) => toIsoDate(addDays(LUNDI, n));

const plages = (activiteId: string): PlagePlanifiee[] => [
  {
    plageHoraireId: 1,
    heureDebut: '09:30',
    heureFin: '10:15',
    type: 'activite_dirigee',
    nom: 'activité du matin',
    activite: { activiteId, titre: activiteId, themes: ['langage'], enfantsConcernes: [], duree: 20, materielRequis: [], raisonsDuChoix: [] },
  },
];

/** A store loaded as the page loads it, its period starting on LUNDI. */
async function storeCharge() {
  const store = createPlanningStore(LUNDI);
  await store.getState().charger();
  await store.getState().rafraichir();
  return store;
}

describe('planning store', () => {
  it('loads the default profile and reads the plans of the period shown, following its length', async () => {
    await saveDayPlanning(profilId, jour(3), plages('comptine'));
    await saveDayPlanning(profilId, jour(20), plages('peinture'));
    const store = await storeCharge();
    expect(store.getState()).toMatchObject({ chargement: false, profilId });
    expect(store.getState().plans.map((p) => p.date)).toEqual([jour(3)]);

    store.getState().choisirNombreJours(30);
    await store.getState().rafraichir();
    expect(store.getState().plans.map((p) => p.date)).toEqual([jour(3), jour(20)]);
  });

  it('keeps the period while a date is being typed, and starts it today once the field is emptied', async () => {
    const store = createPlanningStore(LUNDI);
    store.getState().saisirDebut('2099-03-1');
    expect(toIsoDate(store.getState().debut)).toBe(jour(0));
    store.getState().saisirDebut(jour(7));
    expect(toIsoDate(store.getState().debut)).toBe(jour(7));
    store.getState().effacerDebut();
    expect(store.getState()).toMatchObject({ debutEfface: true });
    expect(toIsoDate(store.getState().debut)).toBe(toIsoDate(new Date()));
  });

  it('copies the source day onto another, marks a day off, and copies nothing from an empty day', async () => {
    await saveDayPlanning(profilId, jour(1), plages('comptine'));
    const store = await storeCharge();

    store.getState().setSourceCopie(jour(1));
    expect(await store.getState().copierJour(jour(2))).toBe(true);
    expect((await loadLatestDayPlanning(jour(2)))?.jour.plages).toEqual(plages('comptine'));

    store.getState().setJourFerie(jour(1));
    await store.getState().marquerFerie();
    expect((await loadLatestDayPlanning(jour(1)))?.jour.plages).toEqual([]);

    store.getState().setSourceCopie(jour(5));
    expect(await store.getState().copierJour(jour(6))).toBe(false);
    expect(await loadLatestDayPlanning(jour(6))).toBeNull();
  });

  it('reads the children of the open day only, and none once it is closed', async () => {
    const store = await storeCharge();
    store.getState().ouvrirJour(jour(1));
    const lecture = store.getState().chargerEnfantsDuJour();
    store.getState().ouvrirJour(null);
    await lecture;
    expect(store.getState().enfantsJourOuvert).toEqual([]);
  });
});

describe('plans on her working days', () => {
  const JOURNEE = { matin: true, aprem: true };
  const aucuneFete = () => null;
  const activitesDu = async (date: string) => (await loadLatestDayPlanning(date))?.jour.plages.filter((p) => p.activite).length ?? null;

  beforeAll(async () => {
    const db = await getDb();
    // A child of 30 months expected every weekday, and a library the common activities need.
    await db.execute(
      "INSERT INTO enfants (prenom, date_naissance, jours_presence_json, demi_journees_json, date_creation) VALUES ('Léo', $1, $2, '{}', '2099-01-01T00:00:00.000Z')",
      [toIsoDate(addDays(new Date(), -30 * 30.5)), JSON.stringify(['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'])],
    );
    for (const nom of ['coussins', 'foulards', 'livres', 'ballons', 'feuilles de papier', 'gros crayons', 'peinture', 'gobelets', 'cubes', 'instruments de musique']) {
      await createMateriel({ nom, photo_path: null, themes: [], age_min_mois: null, lieu: null, notes: null });
    }
    // She works Monday, Tuesday, Thursday and Friday: no Wednesday.
    await saveJoursTravail({ lundi: JOURNEE, mardi: JOURNEE, jeudi: JOURNEE, vendredi: JOURNEE });
  });
  afterAll(async () => {
    const db = await getDb();
    await db.execute('DELETE FROM enfants');
    await db.execute('DELETE FROM materiel');
    await saveJoursTravail({ lundi: JOURNEE, mardi: JOURNEE, mercredi: JOURNEE, jeudi: JOURNEE, vendredi: JOURNEE });
  });

  it('plans every day she works and only those, and keeps the days she marked off', async () => {
    // Thursday of the first week marked off, and an older plan on the second Wednesday.
    await saveDayPlanning(profilId, jour(3), []);
    await saveDayPlanning(profilId, jour(9), plages('comptine'));
    const store = await storeCharge();
    const issue = await store.getState().genererPeriode(aucuneFete, new Date());
    expect(issue.kind).toBe('fait');

    const plans = await listLatestPlanning(jour(0), jour(14));
    const parDate = new Map(plans.map((p) => [p.date, p.jour.plages]));
    for (let n = 0; n < 15; n++) {
      const numero = addDays(LUNDI, n).getDay();
      const travaille = [1, 2, 4, 5].includes(numero);
      const activites = parDate.get(jour(n))?.filter((p) => p.activite).length ?? 0;
      if (n === 3) expect(parDate.get(jour(n)), 'the day off').toEqual([]);
      else if (travaille) expect(activites, jour(n)).toBeGreaterThan(0);
      else expect(activites, jour(n)).toBe(0);
    }
    // A Wednesday planned by an older run no longer holds activities.
    expect(await activitesDu(jour(9))).toBe(0);
  });

  it('does not plan one day she does not work, and leaves it as it was', async () => {
    await saveDayPlanning(profilId, jour(2), plages('comptine'));
    const store = await storeCharge();
    expect(await store.getState().regenererJour(jour(2), aucuneFete)).toEqual({ kind: 'jour_non_travaille' });
    expect((await loadLatestDayPlanning(jour(2)))?.jour.plages).toEqual(plages('comptine'));
    expect((await store.getState().regenererJour(jour(1), aucuneFete)).kind).toBe('fait');
    expect(await activitesDu(jour(1))).toBeGreaterThan(0);
  });
});
