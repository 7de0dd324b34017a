// The engine as the today screen drives it: the context of one date, one generated day, another
// idea for one slot, and the one-day result that stores a changed day.
import { loadActiviteMaterielMapping, type Activite } from '../catalogue';
import { listPlages, loadPlanningPreferences } from '../day';
import type { Materiel } from '../material';
import {
  PREFERENCES_PAR_DEFAUT,
  autreIdee,
  computeStatistiques,
  conditionMeteoPlanning,
  decouperMateriel,
  enfantsAPartStockes,
  enfantsDeLActivite,
  genererPlanning,
  meteoDuMois,
  recentActiviteIds,
  refusGeneration,
  repartirEnfants,
  type ContextePlanning,
  type EnfantPlanning,
  type FeteActive,
  type MeteoPlanning,
  type PlagePlanifiee,
  type RefusGeneration,
  type ResultatPlanning,
  type TypeJournee,
} from '../planning';
import { toIsoDate } from '../app/dates';
import { enfantsPresentsLe } from './journee';

/** The moods of the day, in the order of the selector. */
export const HUMEURS: readonly TypeJournee[] = ['normal', 'fatigues', 'energiques', 'patraque', 'tout-dedans'];

/** What the screen holds and hands to every engine call. */
export interface DonneesEcran {
  catalogue: Activite[];
  materiels: Materiel[];
  feteActive: FeteActive;
}

/** The engine's context for one date; the screen plans any weekday it is asked to. */
export async function construireContexteJour(profilId: number, date: Date, ecran: DonneesEcran): Promise<ContextePlanning> {
  const [profilPlages, mappingMateriel, preferences, idsRecemmentUsees] = await Promise.all([
    listPlages(profilId),
    loadActiviteMaterielMapping(),
    loadPlanningPreferences(),
    recentActiviteIds(toIsoDate(date)),
  ]);
  return {
    catalogue: ecran.catalogue,
    profilPlages,
    materielDispo: ecran.materiels.filter((m) => m.est_disponible),
    mappingMateriel,
    idsRecemmentUsees,
    preferences: { ...preferences, inclureWeekend: true },
    feteActive: ecran.feteActive,
  };
}

/**
 * Why one day would not be planned, by the planning page's own rule (a profile without any slot
 * to fill, nobody expected), or null. A refused day is left as it is.
 */
export function refusDuJour(ctx: ContextePlanning, date: Date, enfants: readonly EnfantPlanning[]): RefusGeneration | null {
  return refusGeneration({ dateDebut: date, nombreJours: 1, enfantsPresents: enfantsPresentsLe(date, enfants) }, ctx);
}

/** One generated day for the children expected that date. */
export function genererUnJour(
  ctx: ContextePlanning,
  date: Date,
  enfants: readonly EnfantPlanning[],
  mood: TypeJournee,
  meteo: MeteoPlanning | undefined,
): ResultatPlanning {
  return genererPlanning(
    {
      dateDebut: date,
      nombreJours: 1,
      enfantsPresents: enfantsPresentsLe(date, enfants),
      contextes: [{ date, type: mood }],
      ...(meteo ? { meteoPrevue: [{ date, condition: meteo }] } : {}),
    },
    ctx,
  );
}

/** A changed day as a run of one day, so that it is stored as a new generation. */
export function resultatDuJour(date: string, plages: PlagePlanifiee[], catalogue: Activite[]): ResultatPlanning {
  const jours = [{ date, plages }];
  return { joursPlanifies: jours, statistiques: computeStatistiques(jours, catalogue), alertes: [] };
}

export interface DemandeAutreIdee {
  plages: readonly PlagePlanifiee[];
  plageId: number;
  presents: readonly EnfantPlanning[];
  /** Every material of the library, also the unavailable ones. */
  materiels: Materiel[];
  mood: TypeJournee;
  /** Today's weather condition as known now ("indisponible" without an answer). */
  condition: string;
  date: Date;
  /** Ideas already offered for this slot today: not offered again while others fit. */
  dejaProposees?: ReadonlySet<string>;
}

/**
 * The slot with another activity: null when the slot cannot take one (unknown slot, no
 * activity), "aucune" when no other activity fits.
 */
export function plageAvecAutreIdee(ctx: ContextePlanning, d: DemandeAutreIdee): PlagePlanifiee | 'aucune' | null {
  const planifiee = d.plages.find((p) => p.plageHoraireId === d.plageId);
  const plage = ctx.profilPlages.find((p) => p.id === d.plageId);
  const actuelle = planifiee?.activite;
  if (!planifiee || !plage || !actuelle) return null;
  const date = toIsoDate(d.date);
  // The whole group of the slot, those kept apart from the current activity included: another
  // activity may suit them.
  const groupe = enfantsDeLActivite(actuelle);
  const enfants = enfantsPresentsLe(
    d.date,
    d.presents.filter((e) => groupe.includes(e.id)),
  );
  const prefs = { ...PREFERENCES_PAR_DEFAUT, ...ctx.preferences };
  // Without a forecast, the month says what to expect, as in the generation.
  const meteo: MeteoPlanning = prefs.adaptationMeteo
    ? (conditionMeteoPlanning(d.condition) ?? meteoDuMois(date))
    : 'favorable';
  const comptesThemes: Record<string, number> = {};
  let total = 0;
  const recents = new Set(ctx.idsRecemmentUsees ?? []);
  for (const autre of d.plages) {
    if (autre.plageHoraireId === d.plageId || !autre.activite) continue;
    const theme = autre.activite.themes[0];
    if (theme) {
      comptesThemes[theme] = (comptesThemes[theme] ?? 0) + 1;
      total += 1;
    }
    recents.add(autre.activite.activiteId);
  }
  const deja = d.dejaProposees ?? new Set<string>();
  const catalogue = deja.size > 0 ? ctx.catalogue.filter((a) => !deja.has(a.id)) : ctx.catalogue;
  const choix = autreIdee(plage, actuelle.activiteId, catalogue, {
    enfants,
    meteo,
    contexte: d.mood,
    materielDispo: d.materiels,
    mappingMateriel: ctx.mappingMateriel,
    scoring: {
      themesRecents: [],
      comptesThemes,
      totalActivitesChoisies: total,
      idsRecemmentUsees: recents,
      exclureCategoriesRecentes: prefs.exclureCategoriesRecentes,
      equilibreSurPeriode: prefs.equilibreSurPeriode,
      exterieurSiBeau: prefs.exterieurSiBeau,
      meteoFavorable: prefs.adaptationMeteo && meteo === 'favorable',
    },
    prefs,
    // Never an activity the day already holds.
    idsExclus: d.plages.flatMap((p) => (p.activite && p.plageHoraireId !== d.plageId ? [p.activite.activiteId] : [])),
    dateDuJour: date,
    rng: ctx.rng,
  });
  if (!choix) return 'aucune';
  const a = choix.activite;
  const { concernes, aPart } = repartirEnfants(a, enfants);
  const enfantsAPart = enfantsAPartStockes(aPart);
  // The replacement carries only what the card needs: none of the generator's optional texts.
  return {
    ...planifiee,
    activite: {
      activiteId: a.id,
      titre: a.titre,
      themes: [a.theme_principal, ...a.themes_secondaires],
      enfantsConcernes: enfants.length > 0 ? concernes.map((e) => e.id) : actuelle.enfantsConcernes,
      duree: Math.min(a.duree_max_min, actuelle.duree),
      materielRequis: a.materiel_texte ? decouperMateriel(a.materiel_texte) : [],
      raisonsDuChoix: choix.raisons,
      ...(enfantsAPart ? { enfantsAPart } : {}),
    },
  };
}

/** The list with the slot of that id replaced. */
export function remplacerPlage(plages: readonly PlagePlanifiee[], remplacante: PlagePlanifiee): PlagePlanifiee[] {
  return plages.map((p) => (p.plageHoraireId === remplacante.plageHoraireId ? remplacante : p));
}
