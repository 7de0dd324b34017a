/**
 * What a bounded number field keeps of an entry: the number brought into min..max, or null for an
 * entry that is no number (ignored). A cleared field reads as 0, so it becomes the minimum.
 */
export function lireNombreBorne(entry: string, min: number, max: number): number | null {
  const value = Number(entry);
  if (!Number.isFinite(value)) return null;
  return Math.min(max, Math.max(min, value));
}
