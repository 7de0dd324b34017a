// Planning: calendar helpers, the text folding the engine and the material matching share, and
// the planner's preferences.
export * from './dates';
export { motsSignificatifs, normaliserTexte } from './texte';
export type { PlanningPreferences, VarieteParJour } from './preferences';
