import type { Materiel } from '../material';
import { materielsForActivite, type ActiviteMaterielMapping, type PlagePlanifiee } from '../planning';

const COLLATION = new Intl.Collator('fr');

/** The user's materials a day's activities need, each once, by name. */
export function materielsDuJour(
  plages: readonly PlagePlanifiee[],
  materiels: readonly Materiel[],
  mapping: ActiviteMaterielMapping,
): Materiel[] {
  const parId = new Map<number, Materiel>();
  for (const { activite } of plages) {
    if (!activite) continue;
    for (const m of materielsForActivite(activite.activiteId, activite.materielRequis, materiels, mapping)) parId.set(m.id, m);
  }
  return [...parId.values()].sort((a, b) => COLLATION.compare(a.nom, b.nom));
}
