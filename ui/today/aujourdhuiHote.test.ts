// The today screen's store against the real host and database: a day is never traded for an
// empty one, and "autre idée" does not come back to what it offered.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { closeDb, getDb } from '../db';
import { ensureDefaultProfil, getDefaultProfilId } from '../day';
import { createMateriel } from '../material';
import { loadLatestDayPlanning, type PlagePlanifiee } from '../planning';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { addDays, toIsoDate } from '../app/dates';
import { useAujourdhuiStore, type EnregistrerJour } from './aujourdhuiStore';

let host: TestHost;
let profilId: number;
const store = () => useAujourdhuiStore.getState();
const TOUS_LES_JOURS = ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi', 'dimanche'];

beforeAll(async () => {
  host = await startTestHost();
  await ensureDefaultProfil();
  profilId = (await getDefaultProfilId())!;
  const db = await getDb();
  // A child of about three and a half, expected every day, and a library of common things.
  await db.execute(
    "INSERT INTO enfants (prenom, date_naissance, jours_presence_json, demi_journees_json, date_creation) VALUES ('Jade', $1, $2, '{}', '2026-01-01T00:00:00.000Z')",
    [toIsoDate(addDays(new Date(), -42 * 30.5)), JSON.stringify(TOUS_LES_JOURS)],
  );
  const noms = ['coussins', 'foulards', 'livres', 'ballons', 'feuilles de papier', 'gros crayons', 'peinture', 'pinceaux', 'gobelets', 'cubes', 'balles',
    'paniers', 'instruments de musique', 'marionnettes', 'pâte à modeler', 'imagier', 'dînette', 'poupées', 'cartons', 'craies'];
  for (const nom of noms) await createMateriel({ nom, photo_path: null, themes: [], age_min_mois: null, lieu: null, notes: null });
});
afterAll(async () => {
  store().fermer();
  await closeDb();
  await host.stop();
});
beforeEach(async () => {
  const db = await getDb();
  await db.execute('DELETE FROM planning');
  await db.execute('UPDATE plages SET est_protegee = 0 WHERE profil_id = $1 AND type LIKE $2', [profilId, 'activite%']);
});

const aujourdhui = () => toIsoDate(store().aujourdhui);
const plagesAffichees = (): PlagePlanifiee[] | string => {
  const e = store().etat;
  return e.kind === 'ready' ? e.plages : e.kind;
};
/** Every slot of the day's profile protected: no slot is left for the planner to fill. */
const sansPlageAFaire = async () =>
  (await getDb()).execute('UPDATE plages SET est_protegee = 1 WHERE profil_id = $1', [profilId]);

describe("today's plan against the real host", () => {
  it('a profile without a slot to fill stores nothing and keeps the planned day', async () => {
    await store().ouvrir();
    expect(store().etat).toEqual({ kind: 'no-planning', profilId });
    expect((await store().genererJournee('normal', profilId))?.kind).toBe('fait');
    const planifiees = plagesAffichees();
    expect(Array.isArray(planifiees) && planifiees.some((p) => p.activite)).toBe(true);
    const stocke = await loadLatestDayPlanning(aujourdhui());

    await sansPlageAFaire();
    expect(await store().regenererJournee()).toEqual({ kind: 'refus', refus: 'aucune_plage_activite' });
    expect(plagesAffichees()).toEqual(planifiees);
    expect(await loadLatestDayPlanning(aujourdhui())).toEqual(stocke);

    // The next day's composition refuses the same way and stores nothing.
    const demain = addDays(store().aujourdhui, 1);
    const enfants = store().donnees!.enfants;
    expect(await store().composerJour(demain, enfants, profilId)).toEqual({ refus: 'aucune_plage_activite' });
    expect(await loadLatestDayPlanning(toIsoDate(demain))).toBeNull();
  });

  it('a first plan refused leaves the first-run view and stores nothing', async () => {
    await sansPlageAFaire();
    await store().ouvrir();
    expect(await store().genererJournee('normal', profilId)).toEqual({ kind: 'refus', refus: 'aucune_plage_activite' });
    expect(store().etat).toEqual({ kind: 'no-planning', profilId });
    expect(await loadLatestDayPlanning(aujourdhui())).toBeNull();
  });

  it('"autre idée" pressed ten times on one slot offers ten ideas, none twice and none the planned one', async () => {
    await store().ouvrir();
    await store().genererJournee('normal', profilId);
    const plages = plagesAffichees() as PlagePlanifiee[];
    const plage = plages.find((p) => p.activite)!;
    const offertes = [plage.activite!.activiteId];
    const enregistrer: EnregistrerJour = async (jour) => {
      await store().enregistrerJour(jour);
      return { ok: true };
    };
    for (let fois = 0; fois < 10; fois++) {
      expect(await store().proposerAutreIdee(plage.plageHoraireId, enregistrer)).toBeUndefined();
      const actuelle = (plagesAffichees() as PlagePlanifiee[]).find((p) => p.plageHoraireId === plage.plageHoraireId)!;
      offertes.push(actuelle.activite!.activiteId);
    }
    expect(new Set(offertes).size).toBe(11);
    // The last idea is the stored one.
    const stocke = await loadLatestDayPlanning(aujourdhui());
    expect(stocke?.jour.plages.find((p) => p.plageHoraireId === plage.plageHoraireId)?.activite?.activiteId).toBe(offertes[10]);
  });

  it('"autre idée" starts the round again once every fitting idea was offered', async () => {
    await store().ouvrir();
    // A day whose one activity slot holds an activity for a single child of 42 months: the
    // ideas that fit run out, then come back rather than leaving the slot without any.
    await store().genererJournee('normal', profilId);
    const plage = (plagesAffichees() as PlagePlanifiee[]).find((p) => p.activite)!;
    const enregistrer: EnregistrerJour = async () => ({ ok: true });
    const vues: string[] = [];
    for (let fois = 0; fois < 200; fois++) {
      if ((await store().proposerAutreIdee(plage.plageHoraireId, enregistrer)) === 'aucune') break;
      const id = (plagesAffichees() as PlagePlanifiee[]).find((p) => p.plageHoraireId === plage.plageHoraireId)!.activite!.activiteId;
      if (vues.includes(id)) break;
      vues.push(id);
    }
    // The round came back to an idea already offered instead of saying there is none.
    expect(vues.length).toBeGreaterThan(10);
    expect(vues.length).toBeLessThan(200);
    const apres = (plagesAffichees() as PlagePlanifiee[]).find((p) => p.plageHoraireId === plage.plageHoraireId)!.activite!.activiteId;
    expect(vues).toContain(apres);
  });
});
