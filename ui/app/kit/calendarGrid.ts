// The month grid behind the date field's calendar: which weekday a week starts on in a locale,
// the weeks of a month, and moves between calendar dates. Dates are "YYYY-MM-DD" built from local
// fields, and every move goes through the calendar (never through milliseconds), so a change of
// clock time in spring or autumn moves no day.

/** 1 for Monday … 7 for Sunday, as `Intl.Locale` gives it. */
export type Weekday = 1 | 2 | 3 | 4 | 5 | 6 | 7;

// The program's own languages start their weeks on Monday whatever region the view reports.
const MONDAY_LANGUAGES = new Set(['fr', 'es', 'de']);

type WeekInfoLocale = Intl.Locale & { getWeekInfo?: () => { firstDay: number }; weekInfo?: { firstDay: number } };

/** The first day of the week in `locale`: Monday in French, Spanish and German, the locale's own otherwise. */
export function firstDayOfWeek(locale: string): Weekday {
  try {
    const info = new Intl.Locale(locale) as WeekInfoLocale;
    if (MONDAY_LANGUAGES.has(info.language)) return 1;
    // The accessor came first; newer engines replaced it with a method.
    const firstDay = info.getWeekInfo?.().firstDay ?? info.weekInfo?.firstDay;
    return firstDay !== undefined && firstDay >= 1 && firstDay <= 7 ? (firstDay as Weekday) : 1;
  } catch {
    return 1;
  }
}

/** Two digits, as in dates and times. */
export const pad2 = (n: number) => String(n).padStart(2, '0');

/** "YYYY-MM-DD" of the local calendar day (never through UTC, which can be the day before). */
export function isoOfDate(date: Date): string {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

/** The local date of "YYYY-MM-DD", or null for anything else. */
export function dateOfIso(iso: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!m) return null;
  const date = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return isoOfDate(date) === iso ? date : null;
}

/**
 * The weeks of a month (month 0 for January): rows of seven day numbers, null where the day
 * belongs to the month before or after.
 */
export function monthWeeks(year: number, month: number, weekStart: Weekday): (number | null)[][] {
  const length = new Date(year, month + 1, 0).getDate();
  // getDay counts Sunday as 0; the week's columns count from its first day.
  const firstWeekday = new Date(year, month, 1).getDay() || 7;
  const lead = (firstWeekday - weekStart + 7) % 7;
  const cells: (number | null)[] = [...Array<null>(lead).fill(null), ...Array.from({ length }, (_, i) => i + 1)];
  while (cells.length % 7 !== 0) cells.push(null);
  return Array.from({ length: cells.length / 7 }, (_, w) => cells.slice(w * 7, w * 7 + 7));
}

/** The weekday numbers of the grid's columns, from the week's first day. */
export function weekColumns(weekStart: Weekday): Weekday[] {
  return Array.from({ length: 7 }, (_, i) => (((weekStart - 1 + i) % 7) + 1) as Weekday);
}

export function addDays(iso: string, days: number): string {
  const date = dateOfIso(iso)!;
  return isoOfDate(new Date(date.getFullYear(), date.getMonth(), date.getDate() + days));
}

/** The same day `months` later, or the month's last day when it is shorter (31 January → 29 February). */
export function addMonths(iso: string, months: number): string {
  const date = dateOfIso(iso)!;
  const target = new Date(date.getFullYear(), date.getMonth() + months, 1);
  const length = new Date(target.getFullYear(), target.getMonth() + 1, 0).getDate();
  return isoOfDate(new Date(target.getFullYear(), target.getMonth(), Math.min(date.getDate(), length)));
}

/** The date moved by whole days (negative for back) to the nearest edge of its week. */
export function weekEdge(iso: string, edge: 'start' | 'end', weekStart: Weekday): string {
  const weekday = dateOfIso(iso)!.getDay() || 7;
  const intoWeek = (weekday - weekStart + 7) % 7;
  return addDays(iso, edge === 'start' ? -intoWeek : 6 - intoWeek);
}

/** `iso` held within the bounds given ("" or absent for none); dates compare as text. */
export function clampIso(iso: string, min?: string, max?: string): string {
  if (min && iso < min) return min;
  if (max && iso > max) return max;
  return iso;
}
