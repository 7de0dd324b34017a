// Small records for the planner's tests: an activity, a child, a slot, a material and the
// contexts of a choice, each with plain defaults that a test overrides where it matters.
import { CORE_CATALOGUE, SEASONAL_CATALOGUE, type Activite } from '../catalogue';
import { PLAGES_PAR_DEFAUT, type Plage } from '../day';
import type { Materiel } from '../material';
import { PREFERENCES_PAR_DEFAUT, type ContexteChoix, type ContexteScore, type EnfantPlanning } from '../planning';

export function activite(id: string, champs: Partial<Activite> = {}): Activite {
  return {
    id,
    titre: `activité ${id}`,
    theme_principal: 'langage',
    themes_secondaires: [],
    age_min_mois: 0,
    age_max_mois: 72,
    duree_min_min: 10,
    duree_max_min: 30,
    nb_enfants_min: null,
    nb_enfants_max: null,
    materiel_texte: '',
    lieu: 'interieur',
    autonomie_am: 'moyenne',
    energie_enfant: 'moderee',
    deroule: '',
    benefices: '',
    variations: '',
    conseils_securite: '',
    saisonnalite: 'toute annee',
    saison_debut: null,
    saison_fin: null,
    fete_id: null,
    est_personnel: false,
    ...champs,
  };
}

/** The built-in catalogue (in French) as the planner reads it from the database. */
export function catalogueIntegre(): Activite[] {
  return [...CORE_CATALOGUE, ...SEASONAL_CATALOGUE].map((e) =>
    activite(e.id, { ...e, themes_secondaires: e.themes_secondaires ?? [], nb_enfants_min: e.nb_enfants_min ?? null, nb_enfants_max: e.nb_enfants_max ?? null }),
  );
}

/** The default day from 07:30 to 18:30, its meals and naps protected, as a new profile gets it. */
export function plagesParDefaut(): Plage[] {
  return PLAGES_PAR_DEFAUT('07:30', '18:30').map((modele, i) => ({
    ...modele,
    id: i + 1,
    profil_id: 1,
    contenu: null,
    est_protegee: modele.type === 'repas' || modele.type === 'sieste',
  }));
}

export const TOUS_LES_JOURS = ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi', 'dimanche'];

export function enfant(id: number, champs: Partial<EnfantPlanning> = {}): EnfantPlanning {
  return { id, prenom: `enfant ${id}`, date_naissance: '2023-01-15', jours_presence: TOUS_LES_JOURS, demi_journees: {}, allergies: null, ...champs };
}

export function plage(id: number, heure_debut: string, heure_fin: string, type = 'activite_dirigee'): Plage {
  return { id, profil_id: 1, nom: `plage ${id}`, type, heure_debut, heure_fin, contenu: null, est_protegee: false };
}

export function materiel(id: number, nom: string): Materiel {
  return {
    id,
    nom,
    photo_path: null,
    themes: [],
    categories: [],
    age_min_mois: null,
    lieu: null,
    notes: null,
    est_disponible: true,
    date_creation: '2026-01-01T00:00:00.000Z',
    date_modification: null,
  };
}

export function scoring(champs: Partial<ContexteScore> = {}): ContexteScore {
  return {
    themesRecents: [],
    comptesThemes: {},
    totalActivitesChoisies: 0,
    idsRecemmentUsees: new Set(),
    exclureCategoriesRecentes: true,
    equilibreSurPeriode: true,
    exterieurSiBeau: true,
    meteoFavorable: true,
    feteActive: null,
    ...champs,
  };
}

export function contexteChoix(champs: Partial<ContexteChoix> = {}): ContexteChoix {
  return {
    enfants: [enfant(1)],
    meteo: 'favorable',
    contexte: 'normal',
    materielDispo: [],
    mappingMateriel: new Map(),
    scoring: scoring(),
    prefs: { ...PREFERENCES_PAR_DEFAUT },
    ...champs,
  };
}

/** A random source answering the given numbers in turn, then the last one again. */
export function suite(...nombres: number[]): () => number {
  let i = 0;
  return () => nombres[Math.min(i++, nombres.length - 1)];
}
