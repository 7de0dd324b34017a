// Planning: the calendar dates and ages every screen shows, the text folding that the engine and
// the material matching share, and the planner's preferences.
export { ageEnMois, formatAge, parseIsoDate } from './dates';
export { motsSignificatifs, normaliserTexte } from './texte';
export type { PlanningPreferences, VarieteParJour } from './preferences';
