// Calendar helpers. A "YYYY-MM-DD" text is always a local calendar day.

/** The local calendar day of a "YYYY-MM-DD" text, or null when it names no real day. */
export function parseIsoDate(text: string | null | undefined): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text?.trim() ?? '');
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  // 2025-02-30 would roll over into March: such a text is not a date.
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date;
}

/** Age in whole months at `reference` (now by default); null without a valid birth date. */
export function ageEnMois(dateNaissance: string | null | undefined, reference: Date = new Date()): number | null {
  const birth = parseIsoDate(dateNaissance);
  if (!birth) return null;
  let months = 12 * (reference.getFullYear() - birth.getFullYear()) + (reference.getMonth() - birth.getMonth());
  if (reference.getDate() < birth.getDate()) months -= 1;
  return Math.max(0, months);
}

/** The age as the children pages write it: "18 mois", "2 ans", "2 ans et 3 mois". */
export function formatAge(dateNaissance: string | null | undefined, reference: Date = new Date()): string {
  const months = ageEnMois(dateNaissance, reference);
  if (months === null) return 'âge non renseigné';
  if (months < 24) return `${months} mois`;
  const years = Math.floor(months / 12);
  const rest = months % 12;
  return rest === 0 ? `${years} ans` : `${years} ans et ${rest} mois`;
}

/** Weekday keys by `Date.getDay()` number, Sunday first. */
export const JOURS_SEMAINE = ['dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi'] as const;

const pad2 = (n: number) => String(n).padStart(2, '0');

/** "YYYY-MM-DD" of the local calendar day (never through UTC, which can be the day before). */
export function toIsoDate(date: Date): string {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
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
