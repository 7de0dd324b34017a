// The planner's preferences: how many activities a day, how soon themes and items may come back,
// how varied the pick is, and how weather and weekends count. The day structure's rules record
// is turned into this form before each generation.

export type VarieteParJour = 'basse' | 'moyenne' | 'haute';

export interface PlanningPreferences {
  varieteParJour: VarieteParJour;
  equilibreSurPeriode: boolean;
  exclureCategoriesRecentes: boolean;
  activitesMin: number;
  activitesMax: number;
  delaiThemeJours: number;
  delaiMaterielJours: number;
  adaptationMeteo: boolean;
  inclureWeekend: boolean;
  interieurSiPluie: boolean;
  exterieurSiBeau: boolean;
}
