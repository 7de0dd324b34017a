// The next day's material ticks, kept in local storage per date so they survive a restart.
// Storage that cannot be read or written never shows an error: the ticks start empty or are not kept.
export const PREFIXE_CHECKLIST = 'mira-bou:prep-materiel:';

function stockage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function read(date: string): Set<number> {
  try {
    const valeur: unknown = JSON.parse(stockage()?.getItem(PREFIXE_CHECKLIST + date) ?? 'null');
    return new Set(Array.isArray(valeur) ? valeur.filter((v): v is number => typeof v === 'number') : []);
  } catch {
    return new Set();
  }
}

function write(date: string, ids: ReadonlySet<number>): void {
  try {
    stockage()?.setItem(PREFIXE_CHECKLIST + date, JSON.stringify([...ids]));
  } catch {
    // Storage full or refused: the ticks stay for this screen only.
  }
}

/** Removes the entries of every date before `date`. */
function purge(date: string): void {
  try {
    const s = stockage();
    if (!s) return;
    const anciennes: string[] = [];
    for (let i = 0; i < s.length; i++) {
      const cle = s.key(i);
      if (cle?.startsWith(PREFIXE_CHECKLIST) && cle.slice(PREFIXE_CHECKLIST.length) < date) anciennes.push(cle);
    }
    for (const cle of anciennes) s.removeItem(cle);
  } catch {
    // Left for the next purge.
  }
}

export const MaterialChecklistStore = { read, write, purge };
