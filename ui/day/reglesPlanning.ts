// The planning rules: row 1 of `regles_planning` as one record, its load and save, and its
// translation into the planner's preferences. Not journaled: the rules stay on this computer.
import { getDb } from '../db';
import type { PlanningPreferences, VarieteParJour } from './planningPreferences';

export const VARIETES: readonly VarieteParJour[] = ['basse', 'moyenne', 'haute'];

export interface ReglesPlanning {
  activites_min: number;
  activites_max: number;
  delai_theme_jours: number;
  delai_materiel_jours: number;
  adaptation_meteo: boolean;
  inclure_weekend: boolean;
  interieur_si_pluie: boolean;
  exterieur_si_beau: boolean;
  variete_par_jour: VarieteParJour;
  equilibre_sur_periode: boolean;
  exclure_categories_recentes: boolean;
}

export const REGLES_PAR_DEFAUT: Readonly<ReglesPlanning> = Object.freeze({
  activites_min: 2,
  activites_max: 3,
  delai_theme_jours: 2,
  delai_materiel_jours: 3,
  adaptation_meteo: true,
  inclure_weekend: false,
  interieur_si_pluie: true,
  exterieur_si_beau: true,
  variete_par_jour: 'moyenne',
  equilibre_sur_periode: true,
  exclure_categories_recentes: true,
});

type Drapeau = {
  [K in keyof ReglesPlanning]: ReglesPlanning[K] extends boolean ? K : never;
}[keyof ReglesPlanning];

/** "basse" and "haute" as they are; anything else (another spelling, NULL) is "moyenne". */
export function normaliserVariete(value: unknown): VarieteParJour {
  return value === 'basse' || value === 'haute' ? value : 'moyenne';
}

type ReglesRow = Record<keyof ReglesPlanning, unknown>;

/** Row 1 as a record; the defaults (a fresh copy) when the row is missing. Numbers are not bounded here. */
export async function loadReglesPlanning(): Promise<ReglesPlanning> {
  const db = await getDb();
  const [row] = await db.select<ReglesRow>(
    `SELECT activites_min, activites_max, delai_theme_jours, delai_materiel_jours, adaptation_meteo, inclure_weekend,
            interieur_si_pluie, exterieur_si_beau, variete_par_jour, equilibre_sur_periode, exclure_categories_recentes
     FROM regles_planning WHERE id = 1`,
  );
  if (!row) return { ...REGLES_PAR_DEFAUT };
  const flag = (name: Drapeau) => row[name] === 1;
  return {
    activites_min: row.activites_min as number,
    activites_max: row.activites_max as number,
    delai_theme_jours: row.delai_theme_jours as number,
    delai_materiel_jours: row.delai_materiel_jours as number,
    adaptation_meteo: flag('adaptation_meteo'),
    inclure_weekend: flag('inclure_weekend'),
    interieur_si_pluie: flag('interieur_si_pluie'),
    exterieur_si_beau: flag('exterieur_si_beau'),
    variete_par_jour: normaliserVariete(row.variete_par_jour),
    equilibre_sur_periode: flag('equilibre_sur_periode'),
    exclure_categories_recentes: flag('exclure_categories_recentes'),
  };
}

/**
 * Writes row 1 in one statement, creating it when it was deleted (its other columns then take
 * their defaults); the columns this record does not hold are left as they are.
 */
export async function saveReglesPlanning(regles: ReglesPlanning): Promise<void> {
  const db = await getDb();
  await db.execute(
    `INSERT INTO regles_planning (id, activites_min, activites_max, delai_theme_jours, delai_materiel_jours,
                                  adaptation_meteo, inclure_weekend, interieur_si_pluie, exterieur_si_beau,
                                  variete_par_jour, equilibre_sur_periode, exclure_categories_recentes)
     VALUES (1, $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)
     ON CONFLICT(id) DO UPDATE SET
       activites_min = excluded.activites_min, activites_max = excluded.activites_max,
       delai_theme_jours = excluded.delai_theme_jours, delai_materiel_jours = excluded.delai_materiel_jours,
       adaptation_meteo = excluded.adaptation_meteo, inclure_weekend = excluded.inclure_weekend,
       interieur_si_pluie = excluded.interieur_si_pluie, exterieur_si_beau = excluded.exterieur_si_beau,
       variete_par_jour = excluded.variete_par_jour, equilibre_sur_periode = excluded.equilibre_sur_periode,
       exclure_categories_recentes = excluded.exclure_categories_recentes`,
    [
      regles.activites_min,
      regles.activites_max,
      regles.delai_theme_jours,
      regles.delai_materiel_jours,
      regles.adaptation_meteo ? 1 : 0,
      regles.inclure_weekend ? 1 : 0,
      regles.interieur_si_pluie ? 1 : 0,
      regles.exterieur_si_beau ? 1 : 0,
      regles.variete_par_jour,
      regles.equilibre_sur_periode ? 1 : 0,
      regles.exclure_categories_recentes ? 1 : 0,
    ],
  );
}

export function toPlanningPreferences(regles: ReglesPlanning): PlanningPreferences {
  return {
    varieteParJour: regles.variete_par_jour,
    equilibreSurPeriode: regles.equilibre_sur_periode,
    exclureCategoriesRecentes: regles.exclure_categories_recentes,
    activitesMin: regles.activites_min,
    activitesMax: regles.activites_max,
    delaiThemeJours: regles.delai_theme_jours,
    delaiMaterielJours: regles.delai_materiel_jours,
    adaptationMeteo: regles.adaptation_meteo,
    inclureWeekend: regles.inclure_weekend,
    interieurSiPluie: regles.interieur_si_pluie,
    exterieurSiBeau: regles.exterieur_si_beau,
  };
}

export async function loadPlanningPreferences(): Promise<PlanningPreferences> {
  return toPlanningPreferences(await loadReglesPlanning());
}
