// Scoring and the pick for one slot: among the activities that pass the hard filters and are not
// yet placed that day, keep those placed fewer than twice that week and those meant for the
// season when any are left, prefer outdoor ones in an outdoor slot when the weather allows, themes
// not seen lately, balance themes over the period, favour outdoors in fine weather, the seasonal
// theme and what more of the group takes part in, avoid what was just used, then draw among the
// best few.
import type { Activite } from '../catalogue';
import type { Plage, PlanningPreferences } from '../day';
import { bornesAgesCatalogue, enfantsHorsAge, passeFiltresDurs } from './filtres';
import { nombreAdmis } from './participants';
import { horsDeLaSaison, saisonDuJour } from './saisons';
import type { ChoixActivite, ContexteChoix, ContexteScore, EnfantPlanning, SourceAleatoire } from './records';

const POIDS_THEME_PRINCIPAL = 3;
const PART_ATTENDUE_THEME = 10; // a theme's expected share is a tenth of what was placed
const BONUS_SAISON = 12;
const MALUS_RECENT = 5;
const BONUS_SECONDAIRES_MAX = 3;
// For each child of the group the activity does not suit: enough to prefer an activity for the
// whole group, not so much that the one activity for every age comes back day after day.
const MALUS_ENFANT_HORS_AGE = 2;
// For each time the activity was already placed in the run: a month of plans draws on the whole
// catalogue rather than on the few best-scored activities.
const MALUS_PAR_UTILISATION = 4;
// For each child waiting for another turn because the group is over the activity's size: a
// larger group takes turns rather than loses the activity.
const MALUS_ENFANT_EN_ATTENTE = 1;
/** An activity comes back at most this many times a week while other candidates remain. */
export const MAX_PAR_SEMAINE = 2;

/**
 * The weight of each theme seen on the earlier days of the window, the later the day, the
 * heavier: the same for every candidate of a slot, so a choice works it out once.
 */
export function poidsThemesRecents(scoring: Pick<ContexteScore, 'themesRecents'>): Map<string, number> {
  const poids = new Map<string, number>();
  scoring.themesRecents.forEach((themes, index) => {
    for (const theme of new Set(themes)) poids.set(theme, (poids.get(theme) ?? 0) + index + 1);
  });
  return poids;
}

/**
 * Penalty for themes placed on the earlier days of the window, from each theme's weight there;
 * the themes are named or numbered, as the caller keeps them.
 */
export function termeThemesRecents<T>(principal: T, secondaires: readonly T[], poids: (theme: T) => number): number {
  let total = -POIDS_THEME_PRINCIPAL * poids(principal);
  for (const secondaire of secondaires) total -= poids(secondaire);
  return total;
}

function termeBeauTemps(activite: Activite, scoring: Pick<ContexteScore, 'meteoFavorable'>): number {
  if (!scoring.meteoFavorable) return 0;
  if (activite.lieu === 'exterieur') return 2;
  return activite.lieu === 'les_deux' ? 1 : 0;
}

// The score's terms fall in three parts by how long they hold: a run reads the day's part once a
// day, the balance once per main theme and slot, and only the recent use for each candidate.

/** The terms that hold for a whole day: the last days' themes (weighed by `recents`), then `autresTermesDuJour`. */
export function scoreDuJour(
  activite: Activite,
  scoring: Pick<ContexteScore, 'exclureCategoriesRecentes' | 'exterieurSiBeau' | 'meteoFavorable' | 'feteActive'>,
  recents: ReadonlyMap<string, number>,
): number {
  const themes =
    scoring.exclureCategoriesRecentes && recents.size > 0
      ? termeThemesRecents(activite.theme_principal, activite.themes_secondaires, (theme) => recents.get(theme) ?? 0)
      : 0;
  return themes + autresTermesDuJour(activite, scoring);
}

/** The day's terms beside the last days' themes: fine weather, the seasonal theme, the secondary themes. */
export function autresTermesDuJour(activite: Activite, scoring: Pick<ContexteScore, 'exterieurSiBeau' | 'meteoFavorable' | 'feteActive'>): number {
  let score = 0;
  if (scoring.exterieurSiBeau) score += termeBeauTemps(activite, scoring);
  if (scoring.feteActive && scoring.feteActive === activite.fete_id) score += BONUS_SAISON;
  return score + Math.min(activite.themes_secondaires.length, BONUS_SECONDAIRES_MAX);
}

/**
 * The balance term of a main theme placed `compte` times so far in the period: the same for
 * every candidate of that theme.
 */
export function equilibreDuTheme(compte: number, scoring: Pick<ContexteScore, 'equilibreSurPeriode' | 'totalActivitesChoisies'>): number {
  const total = scoring.totalActivitesChoisies;
  if (!scoring.equilibreSurPeriode || total === 0) return 0;
  // Halves round upwards (Math.round), negative ones included.
  return Math.round((total / PART_ATTENDUE_THEME - compte) * 2);
}

/** What an activity loses for its use: used lately, and each time it was already placed in the run. */
export function malusDUsage(recemmentUsee: boolean, utilisations: number): number {
  return (recemmentUsee ? MALUS_RECENT : 0) + MALUS_PAR_UTILISATION * utilisations;
}

/** What an activity loses for the group: each child it does not suit, each child waiting for another turn. */
export function malusDuGroupe(activite: Activite, ctx: Pick<ContexteChoix, 'enfants' | 'bornesAges'>): number {
  return MALUS_ENFANT_HORS_AGE * enfantsHorsAge(activite, ctx) + MALUS_ENFANT_EN_ATTENTE * enAttente(activite, ctx.enfants);
}

/** The activity's score; `recents` is the slot's `poidsThemesRecents`, when already worked out. */
export function scoreActivite(activite: Activite, scoring: ContexteScore, recents?: ReadonlyMap<string, number>): number {
  const duJour = scoreDuJour(activite, scoring, recents ?? (scoring.exclureCategoriesRecentes ? poidsThemesRecents(scoring) : new Map()));
  return duJour + equilibreDuTheme(scoring.comptesThemes[activite.theme_principal] ?? 0, scoring) - malusDUsage(scoring.idsRecemmentUsees.has(activite.id), 0);
}

/** How many of the best candidates the pick draws from. */
export function tailleSelection(variete: string): number {
  if (variete === 'basse') return 1;
  return variete === 'haute' ? 5 : 3;
}

/** Why the activity was chosen, from what was placed before it; its main theme was placed `compte` times. */
export function raisonsDuChoix(activite: Activite, compte: number, scoring: Pick<ContexteScore, 'totalActivitesChoisies' | 'feteActive'>): string[] {
  const raisons = [`thème ${activite.theme_principal}`];
  if (scoring.totalActivitesChoisies > 0 && !compte) {
    raisons.push('nouveau thème dans la période');
  }
  // Said of every outdoor pick, whatever the weather.
  if (activite.lieu === 'exterieur') raisons.push('activité extérieure (météo OK)');
  if (activite.energie_enfant === 'calme') raisons.push('activité calme');
  if (activite.fete_id && activite.fete_id === scoring.feteActive) raisons.push(`thème de saison ${activite.fete_id}`);
  return raisons;
}

/**
 * The positions of the best `k` candidates of the rank, outdoor ones only when asked, by score,
 * higher first, the earlier in the list first among equal scores: the pick draws from these
 * few, so the others need no ordering.
 */
function meilleures(candidats: Candidats, rang: number, seulementDehors: boolean, k: number): number[] {
  const { rangs, dehors, scores } = candidats;
  const gardees: number[] = [];
  const valeurs: number[] = [];
  for (let i = 0; i < candidats.nombre; i++) {
    if (rangs[i] !== rang || (seulementDehors && dehors?.[i] !== 1)) continue;
    const valeur = scores[i];
    const gardes = gardees.length;
    if (gardes === k && valeur <= valeurs[k - 1]) continue;
    // After every kept one with a score at least as high: an equal score came earlier in the list.
    // The lower ones move down one place; with k kept already, the last one drops out.
    let place = gardes < k ? gardes : k - 1;
    while (place > 0 && valeurs[place - 1] < valeur) {
      gardees[place] = gardees[place - 1];
      valeurs[place] = valeurs[place - 1];
      place -= 1;
    }
    gardees[place] = i;
    valeurs[place] = valeur;
  }
  return gardees;
}

/** How many of the children who may take part wait for another turn, over the activity's size. */
function enAttente(activite: Activite, enfants: readonly EnfantPlanning[]): number {
  const max = activite.nb_enfants_max;
  if (max == null || enfants.length <= max) return 0;
  return Math.max(0, nombreAdmis(activite, enfants) - max);
}

export const estDehors = (activite: Activite) => activite.lieu === 'exterieur' || activite.lieu === 'les_deux';

/** Whether an outdoor slot goes outdoors first: the day lets the children out. */
export function dehorsDAbord(ctx: Pick<ContexteChoix, 'meteo' | 'contexte'>, plage?: Partial<Pick<Plage, 'type'>>): boolean {
  return plage?.type === 'activite_exterieure' && ctx.meteo === 'favorable' && ctx.contexte !== 'tout-dedans';
}

/**
 * A candidate's rank, the first one not empty wins: under the week's limit and of the season,
 * under the limit out of season, over the limit of the season, over the limit out of season; -1
 * for an activity already placed that day. The week's variety first: another season is still
 * better than a third time.
 */
export function rangDuCandidat(dejaPlaceeCeJour: boolean, foisCetteSemaine: number, horsSaison: boolean): number {
  if (dejaPlaceeCeJour) return -1;
  return (foisCetteSemaine >= MAX_PAR_SEMAINE ? 2 : 0) + (horsSaison ? 1 : 0);
}

/** What the pick reads of its candidates, position by position: activities, or the numbered rows of a run. */
export interface Candidats {
  nombre: number;
  /** `rangDuCandidat` of each. */
  rangs: ArrayLike<number>;
  /** 1 for each that goes outdoors; null when the slot does not go outdoors first. */
  dehors: ArrayLike<number> | null;
  /** The whole score of each, group and use included. */
  scores: ArrayLike<number>;
}

/**
 * The position of the pick among candidates known to pass the hard filters, or -1 when none is
 * left: the best rank not empty, its outdoor candidates only when the slot goes outdoors first
 * and there are some, the best few by score (earlier first among equals), then one of them at
 * random.
 */
export function tirerParmi(candidats: Candidats, prefs: Pick<PlanningPreferences, 'varieteParJour'>, rng?: SourceAleatoire): number {
  const { rangs, dehors } = candidats;
  let meilleur = -1;
  let avecDehors = false;
  for (let i = 0; i < candidats.nombre; i++) {
    const rang = rangs[i];
    if (rang < 0 || (meilleur >= 0 && rang > meilleur)) continue;
    if (rang !== meilleur) avecDehors = false;
    meilleur = rang;
    if (dehors?.[i] === 1) avecDehors = true;
  }
  if (meilleur < 0) return -1;
  const gardes = meilleures(candidats, meilleur, avecDehors, tailleSelection(prefs.varieteParJour));
  const tirage = prefs.varieteParJour === 'basse' ? 0 : Math.floor((rng ?? Math.random)() * gardes.length);
  return gardes[Math.min(tirage, gardes.length - 1)];
}

type PlageChoisie = Pick<Plage, 'heure_debut' | 'heure_fin'> & Partial<Pick<Plage, 'type'>>;

/** The activity for the slot and why, or null when no activity passes the hard filters. */
export function choisirActivite(plage: PlageChoisie, catalogue: Activite[], ctx: ContexteChoix): ChoixActivite | null {
  const complet: ContexteChoix = ctx.bornesAges ? ctx : { ...ctx, bornesAges: bornesAgesCatalogue(catalogue) ?? undefined };
  return choisirParmi(
    catalogue.filter((activite) => passeFiltresDurs(activite, plage, complet)),
    complet,
    plage,
  );
}

/**
 * The pick among activities known to pass the hard filters, or null when there are none, or
 * when all of them are already placed that day: an empty slot, which the run reports, is better
 * than the same activity twice in a day.
 */
export function choisirParmi(candidats: Activite[], ctx: ContexteChoix, plage?: Partial<Pick<Plage, 'type'>>): ChoixActivite | null {
  const exclus = new Set(ctx.idsExclus ?? []);
  const { scoring } = ctx;
  const { utilisations, utilisationsSemaine } = scoring;
  const saison = ctx.dateDuJour !== undefined ? saisonDuJour(ctx.dateDuJour) : null;
  const recents = poidsThemesRecents(scoring);
  const position = tirerParmi(
    {
      nombre: candidats.length,
      rangs: candidats.map((a) => rangDuCandidat(exclus.has(a.id), utilisationsSemaine?.get(a.id) ?? 0, saison !== null && horsDeLaSaison(a, saison))),
      dehors: dehorsDAbord(ctx, plage) ? candidats.map((a) => (estDehors(a) ? 1 : 0)) : null,
      scores: candidats.map(
        (a) =>
          scoreDuJour(a, scoring, recents) +
          equilibreDuTheme(scoring.comptesThemes[a.theme_principal] ?? 0, scoring) -
          malusDUsage(scoring.idsRecemmentUsees.has(a.id), utilisations?.get(a.id) ?? 0) -
          malusDuGroupe(a, ctx),
      ),
    },
    ctx.prefs,
    ctx.rng,
  );
  if (position < 0) return null;
  const activite = candidats[position];
  return { activite, raisons: raisonsDuChoix(activite, scoring.comptesThemes[activite.theme_principal] ?? 0, scoring) };
}
