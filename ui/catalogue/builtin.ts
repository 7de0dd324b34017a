// The built-in catalogue as shipped, in French: the seeding reads it when the stored version is
// behind (its texts are too large for the first script of the interface).
import core from '../../data/catalogue/core.json';
import seasonal from '../../data/catalogue/seasonal.json';

/** One entry of the built-in catalogue files, as written there. */
export interface CatalogueEntry {
  id: string;
  titre: string;
  theme_principal: string;
  themes_secondaires?: string[];
  age_min_mois: number;
  age_max_mois: number;
  duree_min_min: number;
  duree_max_min: number;
  nb_enfants_min?: number | null;
  nb_enfants_max?: number | null;
  materiel_texte?: string;
  lieu: string;
  autonomie_am: string;
  energie_enfant: string;
  deroule?: string;
  benefices?: string;
  variations?: string;
  conseils_securite?: string;
  saisonnalite?: string;
  saison_debut?: string | null;
  saison_fin?: string | null;
  fete_id?: string | null;
}

export const CORE_CATALOGUE: readonly CatalogueEntry[] = core;
export const SEASONAL_CATALOGUE: readonly CatalogueEntry[] = seasonal;
