// Who takes part in an activity among the children of a slot. A child younger than the
// activity's minimum age never does, nor a child under three when the activity handles small
// objects; over the activity's group size, a sub-group takes part and the others wait for another
// turn. Those left out are named with their reason, so that the plan says who is kept apart.
import type { Activite } from '../catalogue';
import { ageEnMois } from '../app/dates';
import { AGE_SANS_PETITS_OBJETS, parlePetitsObjets } from './petitsObjets';
import type { EnfantAPart, EnfantPlanning, RaisonAPart } from './records';

/** Below this age in months no catalogue activity is offered: the slot is a calm time of free movement. */
export const AGE_MIN_ACTIVITES = 6;

export interface APart<E extends EnfantPlanning = EnfantPlanning> {
  enfant: E;
  raison: RaisonAPart;
}

export interface Repartition<E extends EnfantPlanning = EnfantPlanning> {
  /** The children taking part, in the order given. */
  concernes: E[];
  /** The others, in the order given. */
  aPart: APart<E>[];
}

// The ages of one list of children, taken once, at the moment the list is first read: a run
// takes ages at its own moment, not at the planned date.
const agesParListe = new WeakMap<readonly EnfantPlanning[], Array<number | null>>();

export function agesDe(enfants: readonly EnfantPlanning[], maintenant?: Date): Array<number | null> {
  if (maintenant) return enfants.map((e) => ageEnMois(e.date_naissance, maintenant));
  let ages = agesParListe.get(enfants);
  if (!ages) {
    const instant = new Date();
    ages = enfants.map((e) => ageEnMois(e.date_naissance, instant));
    agesParListe.set(enfants, ages);
  }
  return ages;
}

/** Why a child of that age cannot take part, or null when it can (an unknown age can). */
export function raisonExclusion(activite: Activite, age: number | null): RaisonAPart | null {
  if (age === null) return null;
  if (age < activite.age_min_mois) return 'age';
  if (age < AGE_SANS_PETITS_OBJETS && parlePetitsObjets(activite)) return 'petits_objets';
  return null;
}

/** How many of the children the activity's ages and objects allow. */
export function nombreAdmis(activite: Activite, enfants: readonly EnfantPlanning[]): number {
  let nombre = 0;
  for (const age of agesDe(enfants)) if (raisonExclusion(activite, age) === null) nombre += 1;
  return nombre;
}

/** The children the activity's ages and objects allow, and the others with their reason. */
export function enfantsAdmis<E extends EnfantPlanning>(activite: Activite, enfants: readonly E[], maintenant?: Date): Repartition<E> {
  const ages = agesDe(enfants, maintenant);
  const repartition: Repartition<E> = { concernes: [], aPart: [] };
  enfants.forEach((enfant, i) => {
    const raison = raisonExclusion(activite, ages[i]);
    if (raison) repartition.aPart.push({ enfant, raison });
    else repartition.concernes.push(enfant);
  });
  return repartition;
}

/**
 * The children taking part and those kept apart. Over the group size, the children who waited
 * for their turn most often so far (`foisAPart`, by child id) take part first, so that a larger
 * group takes turns.
 */
export function repartirEnfants<E extends EnfantPlanning>(
  activite: Activite,
  enfants: readonly E[],
  foisAPart: ReadonlyMap<number, number> = new Map(),
  maintenant?: Date,
): Repartition<E> {
  return repartirAdmis(enfantsAdmis(activite, enfants, maintenant), activite, enfants, foisAPart);
}

/**
 * `repartirEnfants` from the activity's `enfantsAdmis` among the same children, which a run
 * works out once per group; the answer may share its lists, which are only read.
 */
export function repartirAdmis<E extends EnfantPlanning>(
  admis: Readonly<Repartition<E>>,
  activite: Activite,
  enfants: readonly E[],
  foisAPart: ReadonlyMap<number, number>,
): Repartition<E> {
  const { concernes, aPart } = admis;
  const max = activite.nb_enfants_max;
  if (max == null || concernes.length <= max) return { concernes, aPart };
  const fois = concernes.map((enfant) => foisAPart.get(enfant.id) ?? 0);
  const retenu = concernes.map(() => false);
  for (const rang of concernes.map((_, rang) => rang).sort((a, b) => fois[b] - fois[a] || a - b).slice(0, max)) retenu[rang] = true;
  // Both lists follow the order given: merged along it, those kept apart keep that order.
  const tousAPart: APart<E>[] = [];
  let a = 0;
  let c = 0;
  for (const enfant of enfants) {
    if (aPart[a]?.enfant === enfant) tousAPart.push(aPart[a++]);
    else if (concernes[c] === enfant) {
      if (!retenu[c]) tousAPart.push({ enfant, raison: 'groupe' });
      c += 1;
    }
  }
  return { concernes: concernes.filter((_, rang) => retenu[rang]), aPart: tousAPart };
}

/** The stored form of those kept apart: absent when every child takes part. */
export function enfantsAPartStockes(aPart: readonly APart[]): EnfantAPart[] | undefined {
  return aPart.length > 0 ? aPart.map(({ enfant, raison }) => ({ id: enfant.id, raison })) : undefined;
}

/** Every child of the slot a planned activity was made for: those taking part and those kept apart. */
export function enfantsDeLActivite(activite: { enfantsConcernes: number[]; enfantsAPart?: EnfantAPart[] }): number[] {
  return [...activite.enfantsConcernes, ...(activite.enfantsAPart ?? []).map((e) => e.id)];
}
