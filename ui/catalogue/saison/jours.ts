// Calendar days as whole numbers. Season windows are counted in calendar days: working on
// (year, month, day) and never on milliseconds keeps a daylight-saving change from adding or
// removing a day.

/** A day of the proleptic Gregorian calendar; 0 is 1970-01-01. */
export type NumeroJour = number;

/** Day number of a year, month (1-12) and day; a day past the month's end runs into the next month. */
export function numeroJour(annee: number, mois: number, jour: number): NumeroJour {
  const y = mois <= 2 ? annee - 1 : annee;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const doy = Math.floor((153 * (mois + (mois > 2 ? -3 : 9)) + 2) / 5) + jour - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

/** Year, month (1-12) and day of a day number. */
export function champsDuJour(n: NumeroJour): { annee: number; mois: number; jour: number } {
  const z = n + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const jour = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const mois = mp < 10 ? mp + 3 : mp - 9;
  return { annee: yoe + era * 400 + (mois <= 2 ? 1 : 0), mois, jour };
}

/** Weekday of a day number, 0 = Sunday to 6 = Saturday. */
export function jourSemaine(n: NumeroJour): number {
  return (((n + 4) % 7) + 7) % 7;
}

export function joursDansLeMois(annee: number, mois: number): number {
  return mois === 12 ? 31 : numeroJour(annee, mois + 1, 1) - numeroJour(annee, mois, 1);
}

/** The local calendar day of a date, whatever its time of day. */
export function numeroDe(date: Date): NumeroJour {
  return numeroJour(date.getFullYear(), date.getMonth() + 1, date.getDate());
}

/** Local midnight of a day number. */
export function dateDu(n: NumeroJour): Date {
  const { annee, mois, jour } = champsDuJour(n);
  const date = new Date(2000, 0, 1);
  // setFullYear, unlike the constructor, does not read years 0-99 as 1900-1999.
  date.setFullYear(annee, mois - 1, jour);
  return date;
}

/**
 * The local date of a "YYYY-MM-DD" text, or null when a part is missing, not a number, or out of
 * range: "2026-02-30" is no date, rather than the 2nd of March.
 */
export function dateDepuisIso(texte: string): Date | null {
  const parts = texte.split('-');
  if (parts.length !== 3 || !parts.every((p) => /^\d+$/.test(p))) return null;
  const [annee, mois, jour] = parts.map(Number);
  if (mois < 1 || mois > 12 || jour < 1 || jour > joursDansLeMois(annee, mois)) return null;
  return dateDu(numeroJour(annee, mois, jour));
}
