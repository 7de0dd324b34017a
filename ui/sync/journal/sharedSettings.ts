// The settings exchanged with the other devices; every other key stays on this one.
export const REGLAGES_PARTAGES: ReadonlySet<string> = new Set(['saison.fetes']);

export function estReglagePartage(key: string): boolean {
  return REGLAGES_PARTAGES.has(key);
}
