// What the planning page hands the engine: the context of a run, the children of a day, the
// forecasts of a run, and the run of a whole period that never rewrites a past day.
import type { Activite } from '../catalogue';
import { listEnfants, type Enfant } from '../children';
import { listPlages, loadPlanningPreferences } from '../day';
import type { ChildInput, DayActivityInput, PersonalizedConsigne } from '../ai';
import { listMateriel } from '../material';
import { JOURS_SEMAINE, addDays, ageEnMois, parseIsoDate, toIsoDate } from '../app/dates';
import { conditionMeteoPlanning, type MeteoJour } from './meteo';
import { computeStatistiques } from './generateur';
import { recentActiviteIds } from './planningRepo';
import type { ContextePlanning, EnfantPlanning, FeteActive, MeteoPlanning, PlagePlanifiee, ResultatPlanning } from './records';

export interface DonneesPage {
  catalogue: Activite[];
  mapping: Map<string, number[]>;
  feteActive: FeteActive;
}

/** The engine's context for a profile and the first day of a run. */
export async function contexteDuRun(profilId: number, date: string, page: DonneesPage): Promise<ContextePlanning> {
  const [profilPlages, materiels, preferences, idsRecemmentUsees] = await Promise.all([
    listPlages(profilId),
    listMateriel(),
    loadPlanningPreferences(),
    recentActiviteIds(date),
  ]);
  return {
    catalogue: page.catalogue,
    profilPlages,
    materielDispo: materiels.filter((m) => m.est_disponible),
    mappingMateriel: page.mapping,
    preferences,
    idsRecemmentUsees,
    feteActive: page.feteActive,
  };
}

function pourPlanning(e: Enfant): EnfantPlanning {
  return {
    id: e.id,
    prenom: e.prenom,
    date_naissance: e.date_naissance,
    jours_presence: e.jours_presence,
    demi_journees: e.demi_journees,
    allergies: e.allergies,
  };
}

/** Every active child, for a run over a period (the engine filters each day itself). */
export async function enfantsActifs(): Promise<EnfantPlanning[]> {
  return (await listEnfants()).map(pourPlanning);
}

/**
 * The children as a run over her working days sees them: a child is expected only on the days
 * she works, so a day she does not work has nobody to plan for and stays without activities.
 */
export function enfantsSurJoursTravail(enfants: readonly EnfantPlanning[], joursTravail: ReadonlySet<string>): EnfantPlanning[] {
  return enfants.map((e) => ({ ...e, jours_presence: e.jours_presence.filter((jour) => joursTravail.has(jour)) }));
}

/** Whether she works on that stored date. */
export function estJourTravaille(date: string, joursTravail: ReadonlySet<string>): boolean {
  const jour = parseIsoDate(date);
  return jour !== null && joursTravail.has(JOURS_SEMAINE[jour.getDay()]);
}

/** The days of the plans she marked off: stored with no slot at all. */
export function joursFeries(plans: ReadonlyArray<{ date: string; jour: { plages: readonly unknown[] } }>): Set<string> {
  return new Set(plans.filter((p) => p.jour.plages.length === 0).map((p) => p.date));
}

/**
 * The run without the days she marked off: those keep their stored day off, and the totals are
 * those of the days that will be stored.
 */
export function sansJoursFeries(resultat: ResultatPlanning, feries: ReadonlySet<string>, catalogue: Activite[]): ResultatPlanning {
  if (feries.size === 0) return resultat;
  const joursPlanifies = resultat.joursPlanifies.filter((jour) => !feries.has(jour.date));
  return { ...resultat, joursPlanifies, statistiques: computeStatistiques(joursPlanifies, catalogue) };
}

/** The children expected on that day. */
export async function enfantsDuJour(date: string): Promise<EnfantPlanning[]> {
  const jour = parseIsoDate(date);
  if (!jour) return [];
  const cle = JOURS_SEMAINE[jour.getDay()];
  return (await listEnfants()).filter((e) => e.jours_presence.includes(cle)).map(pourPlanning);
}

/** The forecasts the engine can use over the run; days without one are left out. */
export function previsionsDuRun(
  debut: Date,
  nombreJours: number,
  meteoParDate: ReadonlyMap<string, MeteoJour>,
): Array<{ date: Date; condition: MeteoPlanning }> {
  const previsions: Array<{ date: Date; condition: MeteoPlanning }> = [];
  for (let i = 0; i < nombreJours; i++) {
    const date = addDays(debut, i);
    const jour = meteoParDate.get(toIsoDate(date));
    const condition = jour && conditionMeteoPlanning(jour.condition);
    if (condition) previsions.push({ date, condition });
  }
  return previsions;
}

/**
 * The part of the displayed range a whole-period run may rewrite: from the later of the start
 * and today to the range's end. Null when the range is entirely past.
 */
export function periodeARegenerer(debut: Date, nombreJours: number, aujourdhui: Date): { debut: Date; nombreJours: number } | null {
  const premier = toIsoDate(debut);
  const dernier = toIsoDate(addDays(debut, nombreJours - 1));
  const today = toIsoDate(aujourdhui);
  if (dernier < today) return null;
  if (premier >= today) return { debut, nombreJours };
  let n = 0;
  while (toIsoDate(addDays(aujourdhui, n)) <= dernier) n++;
  return { debut: aujourdhui, nombreJours: n };
}

/** The activities of a day as the AI service rewrites them. */
export function activitesAPersonnaliser(plages: readonly PlagePlanifiee[], catalogue: readonly Activite[]): DayActivityInput[] {
  return plages.flatMap((p) =>
    p.activite
      ? [{ id: p.activite.activiteId, titre: p.activite.titre, consigne: catalogue.find((a) => a.id === p.activite?.activiteId)?.deroule ?? '' }]
      : [],
  );
}

export function enfantsPourIa(enfants: readonly EnfantPlanning[], maintenant = new Date()): ChildInput[] {
  return enfants.map((e) => ({ prenom: e.prenom ?? '', age_mois: ageEnMois(e.date_naissance, maintenant) }));
}

/** The day's slots with each answered instruction; slots sharing an activity share its text. */
export function appliquerConsignes(plages: readonly PlagePlanifiee[], reponses: readonly PersonalizedConsigne[]): PlagePlanifiee[] {
  const parId = new Map(reponses.map((r) => [r.id, r.consigne]));
  return plages.map((p) => {
    const consigne = p.activite && parId.get(p.activite.activiteId);
    return consigne !== undefined && consigne !== null && p.activite
      ? { ...p, activite: { ...p.activite, consignePersonnalisee: consigne } }
      : p;
  });
}
