// The hard filters: whether a catalogue activity may be placed in a slot at all, whatever its
// score. An activity is a candidate only when it passes all nine of `FILTRES`; a run applies
// them in stages (below).
import { isoOfDate } from '../app/kit';
import {
  famillesAllergenes,
  memoParTexte,
  motsSignificatifs,
  preparerTexteAllergenes,
  texteNommeFamille,
  type Activite,
  type FamilleAllergene,
  type TexteAllergenes,
} from '../catalogue';
import { toMinutes, type Plage } from '../day';
import type { Materiel } from '../material';
import { ageEnMois } from '../app/dates';
import { agesDe, raisonExclusion } from './participants';
import type { BornesAges, ContexteChoix, EnfantPlanning } from './records';

export const MOTS_VIDES_MATERIEL = [
  'tailles', 'varies', 'variees', 'petit', 'petits', 'grand', 'grands', 'type',
  'types', 'sorte', 'sortes', 'pour', 'avec', 'sans', 'selon', 'etc',
  'gros', 'grosse', 'grosses', 'petite', 'petites',
] as const;

/** A word without its plural mark (a final s or x), so that "coussin" and "coussins" are one. */
function singulierMateriel(mot: string): string {
  return mot.endsWith('s') || mot.endsWith('x') ? mot.slice(0, -1) : mot;
}

const MOTS_VIDES = new Set<string>(MOTS_VIDES_MATERIEL.map(singulierMateriel));

/** The key by which a material word pairs, in the singular; null for a word that describes rather than names ("gros", "variées"…). */
export function cleMateriel(mot: string): string | null {
  const cle = singulierMateriel(mot);
  return MOTS_VIDES.has(cle) ? null : cle;
}

/**
 * The keys by which a material text and a material's name are paired: its significant words
 * less the describing ones, in the singular. The planner's material filter and the activity
 * sheets pair materials by this one rule.
 */
export const motsMateriel = memoParTexte((texte: string): string[] => [
  ...new Set(motsSignificatifs(texte).flatMap((mot) => cleMateriel(mot) ?? [])),
]);

/**
 * Title, material, steps, variations and safety advice, in the loaded language and, when it
 * differs, in French: a translated catalogue cannot hide "lait" behind "milk".
 */
function textesAllergenes(activite: Activite): TexteAllergenes[] {
  const textes = [textePrepare(activite)];
  if (activite.textes_fr) textes.push(textePrepare(activite.textes_fr));
  return textes;
}

// The texts the allergen filter reads are prepared once per content, not per activity record:
// each generation loads the same catalogue afresh, with the same texts. They are found by their
// title, then compared text by text, so that the long texts are neither joined nor hashed again.
const preparesParTitre = new Map<string, Array<{ textes: readonly string[]; prepare: TexteAllergenes }>>();
const TITRES_EN_CACHE_MAX = 1000;
// Versions of one title kept: a text edited over and over replaces the oldest.
const VERSIONS_PAR_TITRE_MAX = 4;

function textePrepare(t: Pick<Activite, 'titre' | 'materiel_texte' | 'deroule' | 'variations' | 'conseils_securite'>): TexteAllergenes {
  const textes = [t.titre, t.materiel_texte, t.deroule, t.variations, t.conseils_securite];
  let versions = preparesParTitre.get(t.titre);
  if (!versions) {
    if (preparesParTitre.size >= TITRES_EN_CACHE_MAX) preparesParTitre.clear();
    versions = [];
    preparesParTitre.set(t.titre, versions);
  }
  let version = versions.find((v) => v.textes.every((texte, i) => texte === textes[i]));
  if (!version) {
    if (versions.length >= VERSIONS_PAR_TITRE_MAX) versions.shift();
    version = { textes, prepare: preparerTexteAllergenes(textes.join(' \n ')) };
    versions.push(version);
  }
  return version.prepare;
}

// The same few allergies texts come back for every slot of a run.
const famillesEnCache = memoParTexte(famillesAllergenes);

// The same list of children or of materials serves every activity it is checked against: its
// allergens and words are worked out once per list.
interface Enfants {
  familles: FamilleAllergene[];
}
const enfantsPrepares = new WeakMap<EnfantPlanning[], Enfants>();

function preparerEnfants(enfants: EnfantPlanning[]): Enfants {
  let prepares = enfantsPrepares.get(enfants);
  if (!prepares) {
    prepares = {
      familles: [...new Set(enfants.flatMap((enfant) => famillesEnCache(enfant.allergies ?? '')))],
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
      mots: new Set(materiels.flatMap((m) => motsMateriel(m.nom))),
    };
    materielsPrepares.set(materiels, prepares);
  }
  return prepares;
}

/** The youngest and oldest ages the activities accept, or null for no activity. */
export function bornesAgesCatalogue(catalogue: readonly Activite[]): BornesAges | null {
  if (catalogue.length === 0) return null;
  let min = Infinity;
  let max = -Infinity;
  for (const activite of catalogue) {
    min = Math.min(min, activite.age_min_mois);
    max = Math.max(max, activite.age_max_mois);
  }
  return { min, max };
}

/**
 * How many children of known age the activity does not suit: younger than its minimum age, too
 * young for its small objects, or older than its maximum. A child older than the whole catalogue
 * counts as its oldest, so that a school child is offered the catalogue's oldest activities.
 */
export function enfantsHorsAge(activite: Activite, ctx: Pick<ContexteChoix, 'enfants' | 'bornesAges'>): number {
  let hors = 0;
  for (const age of agesDe(ctx.enfants)) {
    if (age !== null && (raisonExclusion(activite, age) || tropAge(activite, age, ctx.bornesAges))) hors += 1;
  }
  return hors;
}

function tropAge(activite: Activite, age: number, bornes: BornesAges | undefined): boolean {
  return (bornes ? Math.min(age, bornes.max) : age) > activite.age_max_mois;
}

/**
 * The children who may take part: none younger than the activity's minimum age, none under three
 * when it handles small objects. An older child may join an activity of younger ones, but an
 * activity is not planned for children most of whom it is too young for.
 */
export function filtreAge(activite: Activite, ctx: Pick<ContexteChoix, 'enfants' | 'bornesAges'>): boolean {
  if (ctx.enfants.length === 0) return true;
  const ages = agesDe(ctx.enfants);
  let admis = 0;
  let connus = 0;
  let tropAges = 0;
  for (const age of ages) {
    if (raisonExclusion(activite, age)) continue;
    admis += 1;
    if (age === null) continue;
    connus += 1;
    if (tropAge(activite, age, ctx.bornesAges)) tropAges += 1;
  }
  return admis > 0 && tropAges * 2 <= connus;
}

/** A child an activity's age range leaves out, with its age in months at `maintenant`. */
export interface EnfantNonAdapte<E extends EnfantPlanning = EnfantPlanning> {
  enfant: E;
  ageMois: number;
}

/** The children of known age outside the activity's range, in the order given. */
export function enfantsNonAdaptes<E extends EnfantPlanning>(
  activite: Pick<Activite, 'age_min_mois' | 'age_max_mois'>,
  enfants: readonly E[],
  maintenant: Date = new Date(),
): EnfantNonAdapte<E>[] {
  return enfants.flatMap((enfant) => {
    const ageMois = ageEnMois(enfant.date_naissance, maintenant);
    return ageMois !== null && (ageMois < activite.age_min_mois || ageMois > activite.age_max_mois) ? [{ enfant, ageMois }] : [];
  });
}

/**
 * Enough children may take part to reach the activity's minimum group. Over its maximum the
 * activity is not refused: a sub-group takes part (`repartirEnfants`).
 */
export function filtreTailleGroupe(activite: Activite, ctx: Pick<ContexteChoix, 'enfants'>): boolean {
  if (ctx.enfants.length === 0 || activite.nb_enfants_min == null) return true;
  const ages = agesDe(ctx.enfants);
  let admis = 0;
  for (const age of ages) if (!raisonExclusion(activite, age)) admis += 1;
  return admis === 0 || admis >= activite.nb_enfants_min;
}

// A run asks the length of the same few slots for every candidate activity.
const minutesParPlage = new Map<string, Map<string, number>>();
export function minutesDePlage(plage: Pick<Plage, 'heure_debut' | 'heure_fin'>): number {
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

/** An allergen family of a child of the slot named anywhere in the activity's texts excludes it. */
export function filtreAllergies(activite: Activite, ctx: Pick<ContexteChoix, 'enfants'>): boolean {
  const { familles } = preparerEnfants(ctx.enfants);
  if (familles.length === 0) return true;
  return famillesDansActivite(activite, familles).length === 0;
}

/** Whether an allergy of a child of the group excludes the activity. */
export type ExclusionAllergies = (activite: Activite, enfants: readonly EnfantPlanning[]) => boolean;

/**
 * The allergy filter of one run, worked out once: each child's allergen families are read once,
 * and each activity's texts are asked once which of the run's families they name. A slot's
 * group then only looks its children's families up in that answer. Gives the same verdict as
 * `filtreAllergies` for any group of these children.
 */
export function exclusionAllergiesDuRun(enfantsDuRun: readonly EnfantPlanning[]): ExclusionAllergies {
  const parEnfant = new Map(enfantsDuRun.map((enfant) => [enfant, famillesEnCache(enfant.allergies ?? '')]));
  const duRun = [...new Set([...parEnfant.values()].flat())];
  const nommees = new Map<Activite, ReadonlySet<FamilleAllergene>>();
  const famillesDe = (enfant: EnfantPlanning) => parEnfant.get(enfant) ?? famillesEnCache(enfant.allergies ?? '');
  return (activite, enfants) => {
    if (duRun.length === 0) return false;
    let familles = nommees.get(activite);
    if (!familles) {
      familles = new Set(famillesDansActivite(activite, duRun));
      nommees.set(activite, familles);
    }
    if (familles.size === 0) return false;
    return enfants.some((enfant) => famillesDe(enfant).some((famille) => familles.has(famille)));
  };
}

/** The families among `familles` that the activity's texts name, in the order given. */
export function famillesDansActivite(activite: Activite, familles: readonly FamilleAllergene[]): FamilleAllergene[] {
  if (familles.length === 0) return [];
  const textes = textesAllergenes(activite);
  return familles.filter((famille) => textes.some((texte) => nommeFamille(texte, famille)));
}

// The verdict of a prepared text for a family, kept with the text: the next run, on fresh records
// of the same catalogue, finds the same prepared texts and asks them the same families.
const verdictsFamilles = new WeakMap<TexteAllergenes, Map<FamilleAllergene, boolean>>();

function nommeFamille(texte: TexteAllergenes, famille: FamilleAllergene): boolean {
  let verdicts = verdictsFamilles.get(texte);
  if (!verdicts) {
    verdicts = new Map();
    verdictsFamilles.set(texte, verdicts);
  }
  let verdict = verdicts.get(famille);
  if (verdict === undefined) {
    verdict = texteNommeFamille(texte, famille);
    verdicts.set(famille, verdict);
  }
  return verdict;
}

function materielDisponible(activite: Activite, materiels: Materiels, mapping: Map<string, number[]>): boolean {
  const lies = mapping.get(activite.id);
  if (lies && lies.length > 0) return lies.every((id) => materiels.ids.has(id));
  const mots = motsMateriel(activite.materiel_texte);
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

/**
 * The stage read once per group of children: ages, group size and allergies; a run passes the
 * allergy verdicts it worked out for all its children (`exclusionAllergiesDuRun`).
 */
export function filtresDuGroupe(
  activite: Activite,
  ctx: Pick<ContexteChoix, 'enfants' | 'bornesAges'>,
  exclusion?: ExclusionAllergies,
): boolean {
  if (!filtreAge(activite, ctx) || !filtreTailleGroupe(activite, ctx)) return false;
  return exclusion ? !exclusion(activite, ctx.enfants) : filtreAllergies(activite, ctx);
}

export type ContexteDuJour = Pick<ContexteChoix, 'contexte' | 'meteo' | 'prefs' | 'dateDuJour'>;

/** The stage read once a day: weather, kind of day and season window. */
export function filtreDuJour(activite: Activite, ctx: ContexteDuJour): boolean {
  return filtreLieuMeteo(activite, ctx) && filtreEnergie(activite, ctx) && filterBySaison(activite, ctx);
}

/** `filtreDuJour` over a list. */
export function filtresDuJour(catalogue: Activite[], ctx: ContexteDuJour): Activite[] {
  return catalogue.filter((activite) => filtreDuJour(activite, ctx));
}

/** The stage read for each slot: its length and the week's seasonal limit. */
export function filtresDeLaPlage(
  activite: Activite,
  plage: Pick<Plage, 'heure_debut' | 'heure_fin'>,
  ctx: Pick<ContexteChoix, 'saisonDejaPlaceeCetteSemaine'>,
): boolean {
  return filtreDureePlage(activite, plage) && filtreSaisonSemaine(activite, ctx);
}

/** `filtresDeLaPlage` as a test for the slot's candidates, the slot's length read once. */
export function filtreDeLaPlage(
  plage: Pick<Plage, 'heure_debut' | 'heure_fin'>,
  ctx: Pick<ContexteChoix, 'saisonDejaPlaceeCetteSemaine'>,
): (activite: Activite) => boolean {
  const minutes = minutesDePlage(plage);
  // A time that does not read gives NaN: no activity fits the slot.
  if (!(minutes > 0)) return () => false;
  const saisonPlacee = ctx.saisonDejaPlaceeCetteSemaine === true;
  return (activite) => activite.duree_min_min <= minutes && !(saisonPlacee && activite.fete_id);
}
