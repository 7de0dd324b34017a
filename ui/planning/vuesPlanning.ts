// What the planning grid, its day cards and the theme balance show, computed from the stored
// plans without drawing anything.
import { THEME_CHIP_STYLES, themeChipStyle, type ThemeChipStyle } from '../catalogue';
import { addDays, startOfWeek, toIsoDate } from '../app/dates';
import type { PlanningDuJour } from './planningRepo';
import type { PlagePlanifiee } from './records';

export interface JourDeGrille {
  date: Date;
  iso: string;
  /** False for the Monday-to-Friday days of the first and last weeks that lie outside the period. */
  dansPeriode: boolean;
}

/** One row per calendar week of the period, Monday to Friday. */
export function semainesDeLaPeriode(debut: Date, nombreJours: number): JourDeGrille[][] {
  const premier = toIsoDate(debut);
  const dernier = toIsoDate(addDays(debut, nombreJours - 1));
  const dernierLundi = toIsoDate(startOfWeek(addDays(debut, nombreJours - 1)));
  const semaines: JourDeGrille[][] = [];
  // Calendar days, not milliseconds: a week that crosses a clock change stays one row.
  for (let lundi = startOfWeek(debut); toIsoDate(lundi) <= dernierLundi; lundi = addDays(lundi, 7)) {
    semaines.push(
      [0, 1, 2, 3, 4].map((i) => {
        const date = addDays(lundi, i);
        const iso = toIsoDate(date);
        return { date, iso, dansPeriode: iso >= premier && iso <= dernier };
      }),
    );
  }
  return semaines;
}

/** The first themes of the day's activities, most frequent first (ties by first appearance). */
export function themesDuJour(plages: readonly PlagePlanifiee[], max = 3): string[] {
  return comptesPremiersThemes(plages)
    .sort((a, b) => b.count - a.count || a.rang - b.rang)
    .slice(0, max)
    .map((c) => c.id);
}

function comptesPremiersThemes(plages: readonly PlagePlanifiee[]): Array<{ id: string; count: number; rang: number }> {
  const comptes = new Map<string, { id: string; count: number; rang: number }>();
  for (const plage of plages) {
    const theme = plage.activite?.themes?.[0];
    if (!theme) continue;
    const compte = comptes.get(theme) ?? { id: theme, count: 0, rang: comptes.size };
    compte.count += 1;
    comptes.set(theme, compte);
  }
  return [...comptes.values()];
}

export interface LigneEquilibre {
  id: string;
  count: number;
  style: ThemeChipStyle;
  /** Percentage of the track; 0 for a theme never planned, at least 6 otherwise so a bar shows. */
  largeur: number;
}

export interface EquilibreThemes {
  total: number;
  lignes: LigneEquilibre[];
}

/** The nine pedagogical themes in table order, then every other counted theme in order met. */
export function equilibreThemes(plans: readonly PlanningDuJour[]): EquilibreThemes {
  const comptes = comptesPremiersThemes(plans.flatMap((p) => p.jour.plages));
  const parId = new Map(comptes.map((c) => [c.id, c.count]));
  const ids = [...Object.keys(THEME_CHIP_STYLES), ...comptes.map((c) => c.id).filter((id) => !(id in THEME_CHIP_STYLES))];
  const max = Math.max(1, ...comptes.map((c) => c.count));
  const lignes = ids.map((id) => {
    const count = parId.get(id) ?? 0;
    const style = THEME_CHIP_STYLES[id] ?? themeChipStyle(id);
    return { id, count, style, largeur: count === 0 ? 0 : Math.max(6, (count / max) * 100) };
  });
  return { total: comptes.reduce((s, c) => s + c.count, 0), lignes };
}
