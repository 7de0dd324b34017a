// The user's season choices, kept as settings: "saison.fetes" (which themes and special days
// are celebrated, shared with the other device) and "saison.fetes_demandees" (the year each
// yearly question was last answered or put off, kept on this device only).

export type Choix = 'oui' | 'non';
export type ChoixFetes = Record<string, Choix>;
export type FetesDemandees = Record<string, number>;

export const CLE_FETES = 'saison.fetes';
export const CLE_FETES_DEMANDEES = 'saison.fetes_demandees';

/** The entries of a stored JSON object; anything but an object reads as no entry. */
function entreesJson(texte: string | null): [string, unknown][] {
  if (texte === null) return [];
  try {
    const valeur: unknown = JSON.parse(texte);
    return valeur !== null && typeof valeur === 'object' && !Array.isArray(valeur) ? Object.entries(valeur) : [];
  } catch {
    return [];
  }
}

// Object.fromEntries defines own properties, so an id such as "__proto__" stays a plain entry.
export function lireChoixFetes(texte: string | null): ChoixFetes {
  return Object.fromEntries(entreesJson(texte).filter(([, v]) => v === 'oui' || v === 'non')) as ChoixFetes;
}

export function lireFetesDemandees(texte: string | null): FetesDemandees {
  return Object.fromEntries(
    entreesJson(texte).filter(([, v]) => typeof v === 'number' && Number.isInteger(v) && v > 1900 && v < 3000),
  ) as FetesDemandees;
}

/** Defaults not turned off, plus everything turned on. */
export function activeFetesIds(choix: Readonly<ChoixFetes>, defauts: readonly string[]): Set<string> {
  const actives = new Set(defauts.filter((id) => choix[id] !== 'non'));
  for (const [id, valeur] of Object.entries(choix)) if (valeur === 'oui') actives.add(id);
  return actives;
}
