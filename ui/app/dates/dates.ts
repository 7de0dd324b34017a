// Calendar helpers. A "YYYY-MM-DD" text is always a local calendar day.
import { translate, type TranslateOptions } from '../i18n';
import { dateOfIso, isoOfDate } from '../kit';

/** The local calendar day of a "YYYY-MM-DD" text, or null when it names no real day. */
export function parseIsoDate(text: string | null | undefined): Date | null {
  return dateOfIso(text?.trim() ?? '');
}

/** Age in whole months at `reference` (now by default); null without a valid birth date. */
export function ageEnMois(dateNaissance: string | null | undefined, reference: Date = new Date()): number | null {
  const birth = parseIsoDate(dateNaissance);
  if (!birth) return null;
  let months = 12 * (reference.getFullYear() - birth.getFullYear()) + (reference.getMonth() - birth.getMonth());
  if (reference.getDate() < birth.getDate()) months -= 1;
  return Math.max(0, months);
}

type Translate = (key: string, options?: TranslateOptions) => string;

/** The four texts of an age: unknown, months, whole years, years and months. */
export interface AgeKeys {
  inconnu: string;
  mois: string;
  ans: string;
  ansMois: string;
}

const AGE_KEYS: AgeKeys = {
  inconnu: 'enfants.age.inconnu',
  mois: 'enfants.age.mois',
  ans: 'enfants.age.ans',
  ansMois: 'enfants.age.ans_mois',
};

/**
 * An age in months as text: months under two years, then years and any months left. `count`
 * carries the number that decides the plural (the months, when both are written).
 */
export function texteAge(months: number | null, keys: AgeKeys, t: Translate): string {
  if (months === null) return t(keys.inconnu);
  if (months < 24) return t(keys.mois, { count: months });
  const years = Math.floor(months / 12);
  const rest = months % 12;
  return rest === 0 ? t(keys.ans, { count: years }) : t(keys.ansMois, { years, months: rest, count: rest });
}

/** The age as the children pages write it ("18 mois", "2 ans", "2 ans et 3 mois"), in the interface language. */
export function formatAge(
  dateNaissance: string | null | undefined,
  reference: Date = new Date(),
  t: Translate = translate,
): string {
  return texteAge(ageEnMois(dateNaissance, reference), AGE_KEYS, t);
}

/** An age in months as the children pages write it, in the interface language. */
export function texteAgeMois(months: number, t: Translate = translate): string {
  return texteAge(months, AGE_KEYS, t);
}

/** Weekday keys by `Date.getDay()` number, Sunday first. */
export const JOURS_SEMAINE = ['dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi'] as const;

/** The week as screens list it, Monday first: the children's presence and the working days. */
export const JOURS_LUNDI_DIMANCHE = ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi', 'dimanche'] as const;

export type JourSemaine = (typeof JOURS_LUNDI_DIMANCHE)[number];

/** "YYYY-MM-DD" of the local calendar day (never through UTC, which can be the day before). */
export function toIsoDate(date: Date): string {
  return isoOfDate(date);
}

/**
 * The date moved by `n` calendar days at the same local time. Moving the day field rather than
 * adding milliseconds keeps the time across daylight-saving changes.
 */
export function addDays(date: Date, n: number): Date {
  const moved = new Date(date.getTime());
  moved.setDate(moved.getDate() + n);
  return moved;
}

/** The Monday of the date's week, same time of day; a Sunday ends the week begun six days before. */
export function startOfWeek(date: Date): Date {
  const sinceMonday = (date.getDay() + 6) % 7;
  return addDays(date, -sinceMonday);
}
