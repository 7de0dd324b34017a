// The kinds of time slot a day is made of, in the order the slot form lists them, with their
// French labels. The labels are the same in every interface language: the printed planning and
// the slot styles show them as they stand; the slot form shows translated labels instead.
export const PLAGE_TYPES = [
  'accueil',
  'activite_dirigee',
  'activite_exterieure',
  'rituel',
  'repas',
  'sieste',
  'jeu_libre',
  'transition',
  'depart',
] as const;

export type PlageType = (typeof PLAGE_TYPES)[number];

export const PLAGE_TYPE_LABELS: Record<PlageType, string> = {
  accueil: 'accueil',
  activite_dirigee: 'activité dirigée',
  activite_exterieure: 'activité extérieure',
  rituel: 'rituel',
  repas: 'repas',
  sieste: 'sieste',
  jeu_libre: 'jeu libre',
  transition: 'transition',
  depart: 'départ',
};

/**
 * Whether a slot of this kind starts protected when the default day is built: meals and the nap
 * are moments the planner must leave alone.
 */
export function estProtegeeParDefaut(type: string): boolean {
  return type === 'repas' || type === 'sieste';
}
