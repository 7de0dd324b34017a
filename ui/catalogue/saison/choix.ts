// The user's season choices, kept as settings: "saison.fetes" (which themes and special days
// are celebrated, shared with the other device) and "saison.fetes_demandees" (the year each
// yearly question was last answered or put off, kept on this device only).
import { getSettings, setSettings, withSyncedWrites } from '../../db';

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

/** The stored choices; a failing read reaches the caller, unreadable text reads as none. */
export async function loadFetesChoix(): Promise<ChoixFetes> {
  return lireChoixFetes(await getSettings(CLE_FETES));
}

export async function loadFetesDemandees(): Promise<FetesDemandees> {
  return lireFetesDemandees(await getSettings(CLE_FETES_DEMANDEES));
}

// Each write reads the stored map and writes it back whole: writes wait for one another so that
// two quick changes cannot both start from the same old map and lose one of them.
let fileEcritures: Promise<unknown> = Promise.resolve();
function enFile<T>(ecriture: () => Promise<T>): Promise<T> {
  const suite = fileEcritures.then(ecriture, ecriture);
  fileEcritures = suite.catch(() => undefined);
  return suite;
}

/** Merges `nouveaux` over the stored choices, stores the whole map and journals it for sync. */
export function setFetesChoix(nouveaux: Readonly<ChoixFetes>): Promise<void> {
  return enFile(async () => {
    const valeur = JSON.stringify({ ...(await loadFetesChoix()), ...nouveaux });
    await withSyncedWrites(async (_tx, writes) => {
      await writes.setSharedSetting(CLE_FETES, valeur, { tableName: 'settings', rowId: CLE_FETES, op: 'update', payload: { key: CLE_FETES, value: valeur } });
    });
  });
}

export function setFeteChoix(id: string, choix: Choix): Promise<void> {
  return setFetesChoix({ [id]: choix });
}

/** Records the year the question about `id` was answered or put off (this device only). */
export function setFeteDemandee(id: string, annee: number): Promise<void> {
  return enFile(async () => {
    const demandees = { ...(await loadFetesDemandees()), [id]: annee };
    await setSettings(CLE_FETES_DEMANDEES, JSON.stringify(demandees));
  });
}
