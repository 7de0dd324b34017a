// Calendar questions of the today screen: which children come on a date, and the next day on
// which a child is expected.
import type { EnfantPlanning } from '../planning';
import { JOURS_SEMAINE, addDays } from '../app/dates';

export interface ProchainJour {
  date: Date;
  jourFr: string;
  enfantIds: number[];
  offset: number;
}

export const HORIZON_PRESENCE = 14;

/** The weekday key of a date ("lundi"…). */
export function jourSemaineDe(date: Date): string {
  return JOURS_SEMAINE[date.getDay()] ?? 'lundi';
}

/** The children expected on a date, each reduced to that single presence day. */
export function enfantsPresentsLe<E extends EnfantPlanning>(date: Date, enfants: readonly E[]): E[] {
  const cle = jourSemaineDe(date);
  return enfants.filter((e) => e.jours_presence.includes(cle)).map((e) => ({ ...e, jours_presence: [cle] }));
}

/** The first of the next `horizon` days on which at least one child is expected; null when none. */
export function prochainJourDePresence(
  aujourdhui: Date,
  enfants: readonly Pick<EnfantPlanning, 'id' | 'jours_presence'>[],
  horizon = HORIZON_PRESENCE,
): ProchainJour | null {
  for (let offset = 1; offset <= horizon; offset++) {
    const date = addDays(aujourdhui, offset);
    const jourFr = jourSemaineDe(date);
    const enfantIds = enfants.filter((e) => e.jours_presence.includes(jourFr)).map((e) => e.id);
    if (enfantIds.length > 0) return { date, jourFr, enfantIds, offset };
  }
  return null;
}
