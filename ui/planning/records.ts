// The records that cross the planner's boundary. Planned days are stored as JSON and sent to the
// companion application, which reads them by key order too: every builder below writes the keys
// in the order of these declarations and leaves an unset optional key out.
import type { Activite } from '../catalogue';
import type { Enfant } from '../children';
import type { Plage, PlanningPreferences } from '../day';
import type { Materiel } from '../material';

/** The kind of day chosen on the today screen; only the filters read it. */
export type TypeJournee = 'normal' | 'fatigues' | 'energiques' | 'patraque' | 'tout-dedans';

/** The weather as the planner sees it. */
export type MeteoPlanning = 'favorable' | 'pluie' | 'froid';

export const PREFERENCES_PAR_DEFAUT: Readonly<PlanningPreferences> = Object.freeze({
  varieteParJour: 'moyenne',
  equilibreSurPeriode: true,
  exclureCategoriesRecentes: true,
  activitesMin: 2,
  activitesMax: 3,
  delaiThemeJours: 2,
  delaiMaterielJours: 3,
  adaptationMeteo: true,
  inclureWeekend: false,
  interieurSiPluie: true,
  exterieurSiBeau: true,
});

export interface ActivitePlanifiee {
  activiteId: string;
  titre: string;
  themes: string[];
  enfantsConcernes: number[];
  duree: number;
  materielRequis: string[];
  raisonsDuChoix: string[];
  deroule?: string;
  variations?: string;
  benefices?: string;
  conseilsSecurite?: string;
  lieu?: string;
  energieEnfant?: string;
  feteId?: string;
  consignePersonnalisee?: string;
  /** The children of the slot who take no part in it, and why; absent when every child does. */
  enfantsAPart?: EnfantAPart[];
}

/**
 * Why a child of the slot takes no part in its activity: younger than the activity's minimum age,
 * too young for its small objects, or left for another turn when the group is over its size.
 */
export type RaisonAPart = 'age' | 'petits_objets' | 'groupe';

export interface EnfantAPart {
  id: number;
  raison: RaisonAPart;
}

export interface PlagePlanifiee {
  plageHoraireId: number;
  heureDebut: string;
  heureFin: string;
  type: string;
  nom: string;
  activite?: ActivitePlanifiee;
}

/** A planned day; an empty `plages` list is a day off. */
export interface JourPlanifie {
  date: string;
  plages: PlagePlanifiee[];
}

export interface StatistiquesPlanning {
  totalActivitesPlanifiees: number;
  totalPlagesOuvertes: number;
  repartitionThemes: Record<string, number>;
  dureeMinutesActivites: number;
  joursAvecExterieur: number;
}

export type CodeAlerte =
  | 'aucun_enfant_present'
  | 'aucun_materiel'
  | 'ages_du_groupe'
  | 'allergies'
  | 'trop_peu_activites'
  | 'materiel_limite'
  | 'variete_ages'
  | 'variete_materiel'
  | 'variete_taille_groupe'
  | 'motricite_libre'
  | 'aucune_activite_placee'
  | 'aucune_activite_exterieure'
  | 'aucune_motricite_globale'
  | 'jours_sous_minimum';

export interface AlertePlanning {
  code: CodeAlerte;
  /** The numbers and names its text shows: {count, min}, {prenom, ageMois}, {prenoms}. */
  params?: Record<string, string | number>;
}

export interface ResultatPlanning {
  joursPlanifies: JourPlanifie[];
  statistiques: StatistiquesPlanning;
  alertes: AlertePlanning[];
}

/** The child as the planner reads it. */
export type EnfantPlanning = Pick<Enfant, 'id' | 'date_naissance' | 'jours_presence' | 'demi_journees' | 'allergies'> &
  Partial<Pick<Enfant, 'prenom'>>;

export interface DemandePlanning {
  nombreJours: number;
  dateDebut: Date;
  enfantsPresents: EnfantPlanning[];
  contextes?: Array<{ date: Date; type: TypeJournee }>;
  meteoPrevue?: Array<{ date: Date; condition: MeteoPlanning }>;
  preferences?: Partial<PlanningPreferences>;
}

/** A uniform random number in [0, 1). */
export type SourceAleatoire = () => number;

/** The seasonal theme of a date: a resolver, one fixed theme, or none. */
export type FeteActive = ((isoDate: string) => string | null) | string | null | undefined;

export interface ContextePlanning {
  catalogue: Activite[];
  profilPlages: Plage[];
  materielDispo: Materiel[];
  mappingMateriel: Map<string, number[]>;
  preferences?: Partial<PlanningPreferences>;
  idsRecemmentUsees?: Set<string>;
  feteActive?: FeteActive;
  rng?: SourceAleatoire;
}

export interface ContexteScore {
  themesRecents: string[][];
  comptesThemes: Record<string, number>;
  totalActivitesChoisies: number;
  idsRecemmentUsees: Set<string>;
  exclureCategoriesRecentes: boolean;
  equilibreSurPeriode: boolean;
  exterieurSiBeau: boolean;
  meteoFavorable: boolean;
  feteActive?: string | null;
  /** How many times each activity was placed so far in the run. */
  utilisations?: ReadonlyMap<string, number>;
  /** How many times each activity was placed so far in the day's Monday-week. */
  utilisationsSemaine?: ReadonlyMap<string, number>;
}

/** The youngest and oldest ages, in months, that a catalogue's activities accept. */
export interface BornesAges {
  min: number;
  max: number;
}

export interface ContexteChoix {
  enfants: EnfantPlanning[];
  /** The catalogue's age range: a child outside it counts at its nearest end. */
  bornesAges?: BornesAges;
  meteo: MeteoPlanning;
  contexte: TypeJournee;
  materielDispo: Materiel[];
  mappingMateriel: Map<string, number[]>;
  scoring: ContexteScore;
  prefs: PlanningPreferences;
  idsExclus?: Set<string> | string[];
  dateDuJour?: string | Date;
  saisonDejaPlaceeCetteSemaine?: boolean;
  rng?: SourceAleatoire;
}

/** What a choice gives: the activity and the reasons for it. */
export interface ChoixActivite {
  activite: Activite;
  raisons: string[];
}
