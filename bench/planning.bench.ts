// The planner's cost: a 30-day plan for 6 children from the built-in catalogue, as a ratio to
// loading what the plan needs through the test bridge (catalogue, slots, materials, mapping,
// preferences, recent ids, children); the goal is at most 0.05. The same goal against a fixed
// budget of one frame (16 ms), whatever the bridge costs on the day. Then the time per day for
// 15 and 30 days (one run), 60 and 120 (chained 30-day runs), as ratios to 15 days, which should
// stay near 1 if the run grows linearly with days × slots; 30 against 15 days is the goal's figure.
// Run with `make bench`.
import { afterAll, beforeAll, it } from 'vitest';
import { JOURS_LUNDI_DIMANCHE, addDays, toIsoDate } from '../ui/app/dates';
import type { Activite } from '../ui/catalogue';
import { loadActiviteMaterielMapping, loadActivites, seedCatalogue } from '../ui/catalogue';
import { createEnfant, listEnfants, type Enfant } from '../ui/children';
import { getDb } from '../ui/db';
import { ensureDefaultProfil, getDefaultProfilId, listPlages, loadPlanningPreferences, type Plage } from '../ui/day';
import { createMateriel, listMateriel, type Materiel } from '../ui/material';
import { genererPlanning, recentActiviteIds, type ContextePlanning } from '../ui/planning';
import { startTestHost, type TestHost } from '../ui/test/hostBridge';
import { verdict } from './verdict.mjs';

let host: TestHost;
const DEBUT = new Date(2026, 2, 2, 8);
const REPETITIONS = 15;
// Untimed calls first, at least this many and for at least this long, so the timed ones measure
// compiled code rather than the engine's warm-up (a plan needs a few hundred calls for that).
const ECHAUFFEMENT = 5;
const ECHAUFFEMENT_MS = 500;
// A plan takes well under a millisecond, far less than the time slice another process may take
// on a busy machine: each sample repeats a short call until it lasts about this long, so short and
// long calls are interrupted alike.
const DUREE_ECHANTILLON_MS = 20;
/** One frame at 60 images a second: the fixed budget the plan is also held to. */
const IMAGE_MS = 16;
// Time per day of a 30-day run over a 15-day run: a run that grows linearly with days stays near 1.
const LINEARITE_MAX = 1.25;

beforeAll(async () => {
  host = await startTestHost();
  await seedCatalogue();
  await (await getDb()).execute("INSERT OR IGNORE INTO profil_am (id, heure_accueil, heure_dernier_depart) VALUES (1, '07:30', '18:30')");
  await ensureDefaultProfil();
  const noms = ['feuilles', 'cartons', 'peinture', 'pinceaux', 'ballon', 'coussins', 'gommettes', 'pâte à modeler', 'livres', 'tambourin'];
  for (const nom of noms) await createMateriel({ nom, photo_path: null, themes: [], age_min_mois: null, lieu: null, notes: null });
  for (let i = 0; i < 6; i++) {
    await createEnfant({
      prenom: `enfant ${i}`, nom: null, date_naissance: `202${3 + (i % 2)}-0${1 + i}-15`, genre: null, photo_path: null,
      jours_presence: [...JOURS_LUNDI_DIMANCHE].slice(0, 5), heure_arrivee: null, heure_depart: null,
      allergies: i === 0 ? 'lait, blé' : null, preferences: null, a_eviter: null, langue_maison: null,
      parent1_nom: null, parent1_tel: null, parent1_email: null, parent2_nom: null, parent2_tel: null, parent2_email: null,
    });
  }
});
afterAll(async () => {
  await host.stop();
});

interface Entrees {
  catalogue: Activite[];
  plages: Plage[];
  materiels: Materiel[];
  mapping: Map<string, number[]>;
  enfants: Enfant[];
  contexte: ContextePlanning;
}

async function chargerEntrees(): Promise<Entrees> {
  const [catalogue, profilId, materiels, mapping, preferences, recents, enfants] = await Promise.all([
    loadActivites(),
    getDefaultProfilId(),
    listMateriel(),
    loadActiviteMaterielMapping(),
    loadPlanningPreferences(),
    recentActiviteIds(toIsoDate(DEBUT)),
    listEnfants(),
  ]);
  const plages = await listPlages(profilId!);
  const materielDispo = materiels.filter((m) => m.est_disponible);
  return {
    catalogue, plages, materiels, mapping, enfants,
    contexte: { catalogue, profilPlages: plages, materielDispo, mappingMateriel: mapping, preferences, idsRecemmentUsees: recents, feteActive: null },
  };
}

async function chronometrer(fn: () => unknown | Promise<unknown>, fois: number): Promise<number> {
  const debut = performance.now();
  for (let i = 0; i < fois; i++) await fn();
  return (performance.now() - debut) / fois;
}

/**
 * The median milliseconds per call of each function. The functions are sampled in turn, round
 * after round, so that a change in the machine's load falls on all of them alike.
 */
async function medianes(fns: Array<() => unknown | Promise<unknown>>): Promise<number[]> {
  const fois: number[] = [];
  for (const fn of fns) {
    const durees: number[] = [];
    const debut = performance.now();
    while (durees.length < ECHAUFFEMENT || performance.now() - debut < ECHAUFFEMENT_MS) durees.push(await chronometrer(fn, 1));
    fois.push(Math.max(1, Math.ceil(DUREE_ECHANTILLON_MS / mediane(durees.slice(-ECHAUFFEMENT)))));
  }
  const temps: number[][] = fns.map(() => []);
  for (let r = 0; r < REPETITIONS; r++) {
    for (const [i, fn] of fns.entries()) temps[i].push(await chronometrer(fn, fois[i]));
  }
  return temps.map(mediane);
}

function mediane(valeurs: number[]): number {
  const triees = [...valeurs].sort((a, b) => a - b);
  return triees[Math.floor(triees.length / 2)];
}

/** Plans `jours` days in runs of at most 30, each on fresh activity records, as after loading the catalogue again. */
function planifier(entrees: Entrees, jours: number): number {
  let places = 0;
  for (let fait = 0; fait < jours; fait += 30) {
    const catalogue = entrees.catalogue.map((a) => ({ ...a }));
    const r = genererPlanning(
      { nombreJours: Math.min(30, jours - fait), dateDebut: addDays(DEBUT, fait), enfantsPresents: entrees.enfants },
      { ...entrees.contexte, catalogue, materielDispo: [...entrees.contexte.materielDispo] },
    );
    places += r.statistiques.totalActivitesPlanifiees;
  }
  return places;
}

it('plan against loading its inputs', async () => {
  const entrees = await chargerEntrees();
  const [chargement, plan30] = await medianes([chargerEntrees, () => planifier(entrees, 30)]);
  const lignes = [
    `planning bench: ${entrees.catalogue.length} activities, ${entrees.plages.length} slots, ${entrees.enfants.length} children, ${planifier(entrees, 30)} activities placed in 30 days`,
    `  30-day plan / loading the inputs: ${(plan30 / chargement).toFixed(3)} (${plan30.toFixed(2)} ms / ${chargement.toFixed(1)} ms): ${verdict(plan30 / chargement, 0.05)}`,
    `  30-day plan / one frame (${IMAGE_MS} ms): ${(plan30 / IMAGE_MS).toFixed(3)}: ${verdict(plan30 / IMAGE_MS, 0.05)}`,
  ];
  const durees = [15, 30, 60, 120];
  const temps = await medianes(durees.map((jours) => () => planifier(entrees, jours)));
  const parJour15 = temps[0] / 15;
  lignes.push(`  time per day, 15 days: ${parJour15.toFixed(3)} ms`);
  durees.forEach((jours, i) => {
    if (i === 0) return;
    const rapport = temps[i] / jours / parJour15;
    lignes.push(`  time per day, ${jours} days / 15 days: ${jours === 30 ? verdict(rapport, LINEARITE_MAX) : rapport.toFixed(2)}`);
  });
  console.log(lignes.join('\n'));
});
