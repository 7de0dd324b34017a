// The activity record every consumer reads.

export type Lieu = 'interieur' | 'exterieur' | 'les_deux';

export interface Activite {
  id: string;
  titre: string;
  theme_principal: string;
  themes_secondaires: string[];
  age_min_mois: number;
  age_max_mois: number;
  duree_min_min: number;
  duree_max_min: number;
  nb_enfants_min: number | null;
  nb_enfants_max: number | null;
  materiel_texte: string;
  lieu: string;
  autonomie_am: string;
  energie_enfant: string;
  deroule: string;
  benefices: string;
  variations: string;
  conseils_securite: string;
  saisonnalite: string;
  saison_debut: string | null;
  saison_fin: string | null;
  fete_id: string | null;
  est_personnel: boolean;
  /**
   * The stored French texts the allergen check reads, kept when another language replaced them:
   * they are searched whatever language the catalogue is shown in.
   */
  textes_fr?: TextesFrancais;
}

export type TextesFrancais = Pick<Activite, 'titre' | 'materiel_texte' | 'deroule' | 'variations' | 'conseils_securite'>;

/** The six texts a language overlay replaces. */
export const TEXT_FIELDS = ['titre', 'materiel_texte', 'deroule', 'benefices', 'variations', 'conseils_securite'] as const;

export type TraductionActivite = Record<(typeof TEXT_FIELDS)[number], string>;
