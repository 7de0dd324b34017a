// Which of the user's materials a planned activity uses.
import type { Materiel } from '../material';
import { motsMateriel } from './filtres';

/** Material ids linked to each activity id. */
export type ActiviteMaterielMapping = ReadonlyMap<string, readonly number[]>;

/**
 * The activity's linked materials when it has links, in the links' order; otherwise every
 * material whose name shares a word with the activity's material names.
 */
export function materielsForActivite(
  activiteId: string,
  materielRequis: readonly string[],
  materiels: readonly Materiel[],
  mapping: ActiviteMaterielMapping,
): Materiel[] {
  const linked = mapping.get(activiteId) ?? [];
  if (linked.length > 0) {
    const byId = new Map(materiels.map((m) => [m.id, m]));
    return linked.flatMap((id) => byId.get(id) ?? []);
  }
  const wanted = new Set(motsMateriel(materielRequis.join(' ')));
  if (wanted.size === 0) return [];
  return materiels.filter((m) => motsMateriel(m.nom).some((word) => wanted.has(word)));
}
