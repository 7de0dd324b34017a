export type { PlanningPreferences, VarieteParJour } from './preferences';
