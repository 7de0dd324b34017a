// The hard filters: whether a catalogue activity may be placed in a slot at all, whatever its
// score. An activity is a candidate only when it passes all nine of `FILTRES`; a run applies
// them in stages (below).
import { isoOfDate } from '../app/kit';
import type { Activite } from '../catalogue';
import { toMinutes, type Plage } from '../day';
import type { Materiel } from '../material';
import { contientMot, allergenesDe } from './allergenes';
import { ageEnMois } from './dates';
import type { ContexteChoix, EnfantPlanning } from './records';
import { memoParTexte, motsSignificatifs, normaliserTexte } from './texte';

export const MOTS_VIDES_MATERIEL = [
  'tailles', 'varies', 'variees', 'petit', 'petits', 'grand', 'grands', 'type',
  'types', 'sorte', 'sortes', 'pour', 'avec', 'sans', 'selon', 'etc',
] as const;

const MOTS_VIDES = new Set<string>(MOTS_VIDES_MATERIEL);

// The activity texts the filters read, folded once per text rather than per activity record: a
// run asks the same 150 activities hundreds of times, and the next generation loads the same
// catalogue afresh, with the same texts.
const plierAllergenes = memoParTexte(normaliserTexte);
const plierMotsMateriel = memoParTexte((texte) => motsSignificatifs(texte).filter((mot) => !MOTS_VIDES.has(mot)));

/** Title, material and steps, folded, in the loaded language and, when it differs, in French. */
function textesAllergenes(activite: Activite): string[] {
  const sources = [activite, ...(activite.textes_fr ? [activite.textes_fr] : [])];
  return sources.map((t) => plierAllergenes(`${t.titre} ${t.materiel_texte} ${t.deroule}`));
}

/** The material text's significant words, empty words removed. */
function motsMateriel(activite: Activite): string[] {
  return plierMotsMateriel(activite.materiel_texte);
}

// The same few allergies texts come back for every slot of a run.
const allergenesEnCache = memoParTexte(allergenesDe);

// The same list of children or of materials serves every activity it is checked against: its
// ages, allergens and words are worked out once per list.
interface Enfants {
  ages: Array<number | null>;
  allergenes: string[];
}
const enfantsPrepares = new WeakMap<EnfantPlanning[], Enfants>();

function preparerEnfants(enfants: EnfantPlanning[]): Enfants {
  let prepares = enfantsPrepares.get(enfants);
  if (!prepares) {
    // Ages are taken at the moment of the run, not at the planned date.
    const maintenant = new Date();
    prepares = {
      ages: enfants.map((enfant) => ageEnMois(enfant.date_naissance, maintenant)),
      allergenes: [...new Set(enfants.flatMap((enfant) => allergenesEnCache(enfant.allergies ?? '')))],
    };
    enfantsPrepares.set(enfants, prepares);
  }
  return prepares;
}

interface Materiels {
  ids: Set<number>;
  mots: Set<string>;
}
const materielsPrepares = new WeakMap<Materiel[], Materiels>();

function preparerMateriels(materiels: Materiel[]): Materiels {
  let prepares = materielsPrepares.get(materiels);
  if (!prepares) {
    prepares = {
      ids: new Set(materiels.map((m) => m.id)),
      mots: new Set(materiels.flatMap((m) => motsSignificatifs(m.nom))),
    };
    materielsPrepares.set(materiels, prepares);
  }
  return prepares;
}

export function filtreAge(activite: Activite, ctx: Pick<ContexteChoix, 'enfants'>): boolean {
  return preparerEnfants(ctx.enfants).ages.every(
    (age) => age === null || (age >= activite.age_min_mois && age <= activite.age_max_mois),
  );
}

export function filtreTailleGroupe(activite: Activite, ctx: Pick<ContexteChoix, 'enfants'>): boolean {
  const n = ctx.enfants.length;
  if (n === 0) return true;
  if (activite.nb_enfants_min != null && n < activite.nb_enfants_min) return false;
  return !(activite.nb_enfants_max != null && n > activite.nb_enfants_max);
}

// A run asks the length of the same few slots for every candidate activity.
const minutesParPlage = new Map<string, Map<string, number>>();
function minutesDePlage(plage: Pick<Plage, 'heure_debut' | 'heure_fin'>): number {
  let parFin = minutesParPlage.get(plage.heure_debut);
  if (!parFin) {
    parFin = new Map();
    minutesParPlage.set(plage.heure_debut, parFin);
  }
  let minutes = parFin.get(plage.heure_fin);
  if (minutes === undefined) {
    minutes = toMinutes(plage.heure_fin) - toMinutes(plage.heure_debut);
    parFin.set(plage.heure_fin, minutes);
  }
  return minutes;
}

export function filtreDureePlage(activite: Activite, plage: Pick<Plage, 'heure_debut' | 'heure_fin'>): boolean {
  const minutes = minutesDePlage(plage);
  // A time that does not read gives NaN, and the comparisons below refuse it.
  if (!(minutes > 0)) return false;
  return activite.duree_min_min <= minutes;
}

export function filtreLieuMeteo(activite: Activite, ctx: Pick<ContexteChoix, 'contexte' | 'meteo' | 'prefs'>): boolean {
  if (activite.lieu !== 'exterieur') return true;
  if (ctx.contexte === 'tout-dedans') return false;
  return !(ctx.prefs.interieurSiPluie && (ctx.meteo === 'pluie' || ctx.meteo === 'froid'));
}

export function filtreEnergie(activite: Activite, ctx: Pick<ContexteChoix, 'contexte'>): boolean {
  return !(activite.energie_enfant === 'dynamique' && (ctx.contexte === 'fatigues' || ctx.contexte === 'patraque'));
}

/**
 * A child's allergen found in the activity's title, material or steps excludes it. The French
 * texts are read too, so a translated catalogue cannot hide "lait" behind "milk".
 */
export function filtreAllergies(activite: Activite, ctx: Pick<ContexteChoix, 'enfants'>): boolean {
  const { allergenes } = preparerEnfants(ctx.enfants);
  if (allergenes.length === 0) return true;
  const textes = textesAllergenes(activite);
  return !allergenes.some((allergene) => textes.some((texte) => contientMot(texte, allergene)));
}

function materielDisponible(activite: Activite, materiels: Materiels, mapping: Map<string, number[]>): boolean {
  const lies = mapping.get(activite.id);
  if (lies && lies.length > 0) return lies.every((id) => materiels.ids.has(id));
  const mots = motsMateriel(activite);
  return mots.length === 0 || mots.some((mot) => materiels.mots.has(mot));
}

export function filtreMateriel(activite: Activite, ctx: Pick<ContexteChoix, 'materielDispo' | 'mappingMateriel'>): boolean {
  return materielDisponible(activite, preparerMateriels(ctx.materielDispo), ctx.mappingMateriel);
}

/** "MM-DD" of a "YYYY-MM-DD" text or of a date's local day. */
function moisJour(jour: string | Date): string {
  return (typeof jour === 'string' ? jour : isoOfDate(jour)).slice(5, 10);
}

export function filterBySaison(activite: Activite, ctx: Pick<ContexteChoix, 'dateDuJour'>): boolean {
  if (ctx.dateDuJour === undefined) return true;
  const debut = activite.saison_debut;
  const fin = activite.saison_fin;
  if (!debut || !fin) return true;
  const jour = moisJour(ctx.dateDuJour);
  // A window such as 12-15 to 01-10 runs over the new year.
  return debut <= fin ? debut <= jour && jour <= fin : jour >= debut || jour <= fin;
}

/** Once a seasonal activity is in the week, no other one joins it. */
export function filtreSaisonSemaine(activite: Activite, ctx: Pick<ContexteChoix, 'saisonDejaPlaceeCetteSemaine'>): boolean {
  return !(ctx.saisonDejaPlaceeCetteSemaine && activite.fete_id);
}

export type FiltreDur = (activite: Activite, ctx: ContexteChoix, plage: Pick<Plage, 'heure_debut' | 'heure_fin'>) => boolean;

const filtrePlage: FiltreDur = (activite, _ctx, plage) => filtreDureePlage(activite, plage);

export const FILTRES: readonly FiltreDur[] = [
  filtreAge,
  filtreTailleGroupe,
  filtrePlage,
  filtreLieuMeteo,
  filtreEnergie,
  filtreAllergies,
  filtreMateriel,
  filterBySaison,
  filtreSaisonSemaine,
];

/** Whether the activity passes every hard filter for this slot. */
export function passeFiltresDurs(activite: Activite, plage: Pick<Plage, 'heure_debut' | 'heure_fin'>, ctx: ContexteChoix): boolean {
  for (const filtre of FILTRES) if (!filtre(activite, ctx, plage)) return false;
  return true;
}

// A run applies the same filters in stages, each as seldom as what it reads changes: the
// materials once a run, the children's filters once per group of children, the weather, kind of
// day and season once a day, and for each slot only its length and the week's seasonal limit.
// Together the stages are the nine filters above.

/** The stage read once a run: the available materials. */
export function filtresDuRun(activite: Activite, ctx: Pick<ContexteChoix, 'materielDispo' | 'mappingMateriel'>): boolean {
  return filtreMateriel(activite, ctx);
}

/** The stage read once per group of children: ages, group size and allergies. */
export function filtresDuGroupe(activite: Activite, ctx: Pick<ContexteChoix, 'enfants'>): boolean {
  return filtreAge(activite, ctx) && filtreTailleGroupe(activite, ctx) && filtreAllergies(activite, ctx);
}

export type ContexteDuJour = Pick<ContexteChoix, 'contexte' | 'meteo' | 'prefs' | 'dateDuJour'>;

/** The stage read once a day: weather, kind of day and season window. */
export function filtresDuJour(catalogue: Activite[], ctx: ContexteDuJour): Activite[] {
  return catalogue.filter((activite) => filtreLieuMeteo(activite, ctx) && filtreEnergie(activite, ctx) && filterBySaison(activite, ctx));
}

/** The stage read for each slot: its length and the week's seasonal limit. */
export function filtresDeLaPlage(
  activite: Activite,
  plage: Pick<Plage, 'heure_debut' | 'heure_fin'>,
  ctx: Pick<ContexteChoix, 'saisonDejaPlaceeCetteSemaine'>,
): boolean {
  return filtreDureePlage(activite, plage) && filtreSaisonSemaine(activite, ctx);
}
