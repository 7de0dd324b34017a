// Stored plans. Every save appends rows to `planning`; a date's plan is its newest row, so an
// edit never destroys the plan it replaces until a later run prunes it. Every save is journaled
// by date, which is how the companion application names a planned day.
import { getDb, unjournaled, withSyncedWrites, type Row, type SyncedWriter, type Transaction } from '../db';
import { addDays, parseIsoDate, toIsoDate } from '../app/dates';
import type { JourPlanifie, PlagePlanifiee, ResultatPlanning } from './records';
import { lirePlagesPlanifiees } from './plagesJson';

/** A date's current plan as the screens read it. */
export interface PlanningDuJour {
  id: number;
  date: string;
  profil_id: number;
  jour: JourPlanifie;
  date_generation: string;
}

/** Superseded generations are kept this long, as the regenerate confirmation promises. */
const DUREE_CONSERVATION_MS = 7 * 24 * 60 * 60 * 1000;
const FENETRE_RECENTE_JOURS = 30;

// A row is its date's current plan when no row of that date is newer; equal times (two saves in
// one millisecond, or rows merged from another device) go to the greater id, so one row wins.
const EST_COURANTE =
  'NOT EXISTS (SELECT 1 FROM planning q WHERE q.date = p.date AND ' +
  '(q.date_generation > p.date_generation OR (q.date_generation = p.date_generation AND q.id > p.id)))';

const SELECT_COURANTES =
  'SELECT p.id, p.date, p.profil_id, p.plages_json, p.date_generation FROM planning p ' +
  `WHERE p.date >= $1 AND p.date <= $2 AND ${EST_COURANTE} ORDER BY p.date`;

const PRUNE_ANCIENNES =
  `DELETE FROM planning WHERE id IN (SELECT p.id FROM planning p WHERE p.date_generation < $1 AND NOT ${EST_COURANTE})`;


/**
 * The generation time of a new plan of `date`: now, or just after the date's newest plan when
 * that one is later (it came from a device whose clock runs ahead), as the journal stamps it. The
 * plan shown here is then the one every device keeps, whatever this computer's clock says.
 */
async function horodatage(tx: Transaction, writes: SyncedWriter, date: string, now: string): Promise<string> {
  const rows = await tx.select<{ g: string | null }>('SELECT max(date_generation) AS g FROM planning WHERE date = $1', [date]);
  const apres = rows[0]?.g ? Date.parse(rows[0].g) + 1 : Number.NaN;
  const voulu = Number.isFinite(apres) && apres > Date.parse(now) ? new Date(apres).toISOString() : now;
  return writes.stamp('planning', date, voulu);
}

async function enregistrerJour(
  tx: Transaction,
  writes: SyncedWriter,
  profilId: number,
  jour: JourPlanifie,
  extras: { statistiques: string | null; contexte: string | null; now: string },
): Promise<void> {
  const generation = await horodatage(tx, writes, jour.date, extras.now);
  const row = {
    date: jour.date, profil_id: profilId, plages_json: JSON.stringify(jour.plages), statistiques_json: extras.statistiques,
    contexte_json: extras.contexte, date_generation: generation,
  };
  await writes.insert('planning', row, {
    tableName: 'planning',
    rowId: jour.date,
    op: 'update',
    payload: { date: jour.date, profil_id: profilId, plages: jour.plages },
    rowUpdatedAt: generation,
  });
}

/**
 * Stores a generator run: superseded generations older than a week go, one row per planned day
 * comes in, all in one transaction with their journal entries, so that a failure leaves the plans
 * as they were. The days share one time, but for a day whose plan held here is later still.
 */
export async function savePlanningResult(profilId: number, resultat: ResultatPlanning, contexte: object): Promise<void> {
  const now = new Date().toISOString();
  const limite = new Date(Date.parse(now) - DUREE_CONSERVATION_MS).toISOString();
  const statistiques = JSON.stringify(resultat.statistiques);
  const contexteJson = JSON.stringify(contexte);
  await withSyncedWrites(async (tx, writes) => {
    // A date's current plan is what travels; the generations it superseded were never sent.
    await unjournaled(tx, 'superseded generations of a plan stay on this computer').execute(PRUNE_ANCIENNES, [limite]);
    for (const jour of resultat.joursPlanifies) {
      await enregistrerJour(tx, writes, profilId, jour, { statistiques, contexte: contexteJson, now });
    }
  });
}

/** Stores one day's slots as its newest plan (an edit, a regenerated day, a day off, a copy). */
export async function saveDayPlanning(profilId: number, date: string, plages: PlagePlanifiee[]): Promise<void> {
  const now = new Date().toISOString();
  await withSyncedWrites((tx, writes) => enregistrerJour(tx, writes, profilId, { date, plages }, { statistiques: null, contexte: null, now }));
}

/** The row as a plan, or null (with a console line) when its slots cannot be read. */
function lireLigne(row: Row): PlanningDuJour | null {
  const date = row.date as string;
  const plages = lirePlagesPlanifiees(row.plages_json);
  if (!plages) {
    console.error(`[planning.repo] plan of ${date} (row ${String(row.id)}) is unreadable; the date reads as unplanned`);
    return null;
  }
  return {
    id: row.id as number,
    date,
    profil_id: row.profil_id as number,
    jour: { date, plages },
    date_generation: row.date_generation as string,
  };
}

async function selectCourantes(premier: string, dernier: string): Promise<PlanningDuJour[]> {
  const rows = await (await getDb()).select(SELECT_COURANTES, [premier, dernier]);
  return rows.map(lireLigne).filter((ligne): ligne is PlanningDuJour => ligne !== null);
}

/** The current plan of every planned date from `premier` to `dernier` (both included), by date. */
export function listLatestPlanning(premier: string, dernier: string): Promise<PlanningDuJour[]> {
  return selectCourantes(premier, dernier);
}

/** The current plan of one date, or null when the date is still to plan. */
export async function loadLatestDayPlanning(date: string): Promise<PlanningDuJour | null> {
  return (await selectCourantes(date, date))[0] ?? null;
}

/** Activities of the current plans of the 30 days before `date` (the date itself excluded). */
export async function recentActiviteIds(date: string): Promise<Set<string>> {
  const jour = parseIsoDate(date);
  if (!jour) throw new Error(`recentActiviteIds: "${date}" is not a date`);
  const lignes = await selectCourantes(toIsoDate(addDays(jour, -FENETRE_RECENTE_JOURS)), toIsoDate(addDays(jour, -1)));
  const ids = new Set<string>();
  for (const { jour: planifie } of lignes) {
    for (const plage of planifie.plages) if (plage.activite) ids.add(plage.activite.activiteId);
  }
  return ids;
}
