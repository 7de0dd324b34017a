// Times of day as a time field gives them: "HH:MM", zero-padded, 24-hour clock, so that text
// order is time order.

const HEURE_COMPLETE = /^([01]\d|2[0-3]):[0-5]\d$/;

/** True for a complete, real time of day such as "07:30"; false for "", "8", "9h" or "25:00". */
export function estHeureComplete(text: string | null | undefined): text is string {
  return typeof text === 'string' && HEURE_COMPLETE.test(text);
}

/**
 * Minutes since midnight. Missing or empty parts count 0 ("8" is 480, "" is 0); a part that is no
 * number gives NaN, which every comparison then treats as false.
 */
export function toMinutes(text: string): number {
  const [heures = '', minutes = ''] = text.split(':');
  const lire = (part: string) => (part.trim() === '' ? 0 : Number(part));
  return lire(heures) * 60 + lire(minutes);
}


interface Intervalle {
  id: number;
  heure_debut: string;
  heure_fin: string;
}

/** Ids of the slots that share some time with another one; slots that only touch do not. */
export function findOverlaps(plages: ReadonlyArray<Intervalle | null | undefined>): Set<number> {
  const ids = new Set<number>();
  for (let i = 0; i < plages.length; i++) {
    const a = plages[i];
    if (!a) continue;
    for (let j = i + 1; j < plages.length; j++) {
      const b = plages[j];
      if (!b) continue;
      if (toMinutes(a.heure_debut) < toMinutes(b.heure_fin) && toMinutes(b.heure_debut) < toMinutes(a.heure_fin)) {
        ids.add(a.id);
        ids.add(b.id);
      }
    }
  }
  return ids;
}
