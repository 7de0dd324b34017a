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
