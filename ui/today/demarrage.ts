// What the today screen reads when it opens: everything but the day's plan and the weather; and
// the work it leaves until it has shown its day.
import { loadActiviteMaterielMapping, loadActivites, seedCatalogue, type Activite } from '../catalogue';
import { listEnfants, type Enfant } from '../children';
import { getDefaultProfilId } from '../day';
import { listMateriel, type Materiel } from '../material';
import type { EnfantPlanning } from '../planning';
import { loadProfilComplet } from '../profile';
import { startReportCopiesCatchUp } from '../momentPhotos';

/** A child as the screen holds it: the generator's fields and what the sheet shows. */
export type EnfantDuJour = EnfantPlanning & Pick<Enfant, 'prenom' | 'photo_path'>;

export interface DonneesDemarrage {
  prenom: string;
  adresse: string;
  enfants: EnfantDuJour[];
  profilId: number | null;
  catalogue: Activite[];
  materiels: Materiel[];
  mapping: Map<string, number[]>;
}

function duJour(e: Enfant): EnfantDuJour {
  const { id, prenom, date_naissance, photo_path, jours_presence, demi_journees, allergies } = e;
  return { id, prenom, date_naissance, photo_path, jours_presence, demi_journees, allergies };
}

export async function lireDonneesDemarrage(): Promise<DonneesDemarrage> {
  await seedCatalogue();
  const [profil, enfants, materiels, profilId, catalogue, mapping] = await Promise.all([
    loadProfilComplet(),
    listEnfants(),
    listMateriel(),
    getDefaultProfilId(),
    loadActivites(),
    loadActiviteMaterielMapping(),
  ]);
  return {
    prenom: profil.prenom ?? '',
    adresse: profil.adresse ?? '',
    enfants: enfants.map(duJour),
    profilId,
    catalogue,
    materiels,
    mapping,
  };
}

/** Starts the work that waits for the screen to show its day (once per run): the report copies' catch-up. */
export function startWorkAfterShown(): void {
  startReportCopiesCatchUp();
}
