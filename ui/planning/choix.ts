// Scoring and the pick for one slot: among the activities that pass the hard filters and are not
// yet placed that day, keep those placed fewer than twice that week and those meant for the
// season when any are left, prefer outdoor ones in an outdoor slot when the weather allows, themes
// not seen lately, balance themes over the period, favour outdoors in fine weather, the seasonal
// theme and what more of the group takes part in, avoid what was just used, then draw among the
// best few.
import type { Activite } from '../catalogue';
import type { Plage } from '../day';
import { bornesAgesCatalogue, enfantsHorsAge, passeFiltresDurs } from './filtres';
import { nombreAdmis } from './participants';
import { horsDeLaSaison, saisonDuJour } from './saisons';
import type { ChoixActivite, ContexteChoix, ContexteScore } from './records';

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

/** Penalty for themes placed on the earlier days of the window. */
function termeThemesRecents(activite: Activite, poids: ReadonlyMap<string, number>): number {
  let total = -POIDS_THEME_PRINCIPAL * (poids.get(activite.theme_principal) ?? 0);
  for (const secondaire of activite.themes_secondaires) total -= poids.get(secondaire) ?? 0;
  return total;
}

function termeEquilibre(activite: Activite, scoring: ContexteScore): number {
  const total = scoring.totalActivitesChoisies;
  if (total === 0) return 0;
  const compte = scoring.comptesThemes[activite.theme_principal] ?? 0;
  // Halves round upwards (Math.round), negative ones included.
  return Math.round((total / PART_ATTENDUE_THEME - compte) * 2);
}

function termeBeauTemps(activite: Activite, scoring: ContexteScore): number {
  if (!scoring.meteoFavorable) return 0;
  if (activite.lieu === 'exterieur') return 2;
  return activite.lieu === 'les_deux' ? 1 : 0;
}

/** The activity's score; `recents` is the slot's `poidsThemesRecents`, when already worked out. */
export function scoreActivite(activite: Activite, scoring: ContexteScore, recents?: ReadonlyMap<string, number>): number {
  let score = 0;
  if (scoring.exclureCategoriesRecentes) score += termeThemesRecents(activite, recents ?? poidsThemesRecents(scoring));
  if (scoring.equilibreSurPeriode) score += termeEquilibre(activite, scoring);
  if (scoring.exterieurSiBeau) score += termeBeauTemps(activite, scoring);
  if (scoring.feteActive && scoring.feteActive === activite.fete_id) score += BONUS_SAISON;
  if (scoring.idsRecemmentUsees.has(activite.id)) score -= MALUS_RECENT;
  return score + Math.min(activite.themes_secondaires.length, BONUS_SECONDAIRES_MAX);
}

/** How many of the best candidates the pick draws from. */
export function tailleSelection(variete: string): number {
  if (variete === 'basse') return 1;
  return variete === 'haute' ? 5 : 3;
}

function raisonsDuChoix(activite: Activite, ctx: ContexteChoix): string[] {
  const { scoring } = ctx;
  const raisons = [`thème ${activite.theme_principal}`];
  if (scoring.totalActivitesChoisies > 0 && !scoring.comptesThemes[activite.theme_principal]) {
    raisons.push('nouveau thème dans la période');
  }
  // Said of every outdoor pick, whatever the weather.
  if (activite.lieu === 'exterieur') raisons.push('activité extérieure (météo OK)');
  if (activite.energie_enfant === 'calme') raisons.push('activité calme');
  if (activite.fete_id && activite.fete_id === scoring.feteActive) raisons.push(`thème de saison ${activite.fete_id}`);
  return raisons;
}

/**
 * The best `k` of the activities by score, higher first, the earlier in the list first among
 * equal scores: the pick draws from these few, so the others need no ordering.
 */
function meilleures(activites: Activite[], score: (activite: Activite) => number, k: number): Activite[] {
  const gardees: Activite[] = [];
  const scores: number[] = [];
  for (const activite of activites) {
    const valeur = score(activite);
    if (gardees.length === k && valeur <= scores[k - 1]) continue;
    // After every kept one with a score at least as high: an equal score came earlier in the list.
    let place = gardees.length;
    while (place > 0 && scores[place - 1] < valeur) place -= 1;
    gardees.splice(place, 0, activite);
    scores.splice(place, 0, valeur);
    if (gardees.length > k) {
      gardees.pop();
      scores.pop();
    }
  }
  return gardees;
}

/** How many of the children who may take part wait for another turn, over the activity's size. */
function enAttente(activite: Activite, ctx: ContexteChoix): number {
  const max = activite.nb_enfants_max;
  if (max == null || ctx.enfants.length <= max) return 0;
  return Math.max(0, nombreAdmis(activite, ctx.enfants) - max);
}

const estDehors = (activite: Activite) => activite.lieu === 'exterieur' || activite.lieu === 'les_deux';

/** An outdoor slot goes outdoors whenever the day lets the children out. */
function dehorsDAbord(candidats: Activite[], ctx: ContexteChoix, plage?: Partial<Pick<Plage, 'type'>>): Activite[] {
  if (plage?.type !== 'activite_exterieure' || ctx.meteo !== 'favorable' || ctx.contexte === 'tout-dedans') return candidats;
  const dehors = candidats.filter(estDehors);
  return dehors.length > 0 ? dehors : candidats;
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
  const { utilisations, utilisationsSemaine } = ctx.scoring;
  const saison = ctx.dateDuJour !== undefined ? saisonDuJour(ctx.dateDuJour) : null;
  // Candidates in four ranks, the first one not empty wins: under the week's limit and of the
  // season, under the limit out of season, over the limit of the season, over the limit out of
  // season. The week's variety first: another season is still better than a third time.
  const rangs: Activite[][] = [[], [], [], []];
  for (const activite of candidats) {
    if (exclus.has(activite.id)) continue;
    const auPlafond = utilisationsSemaine !== undefined && (utilisationsSemaine.get(activite.id) ?? 0) >= MAX_PAR_SEMAINE;
    const hors = saison !== null && horsDeLaSaison(activite, saison);
    rangs[(auPlafond ? 2 : 0) + (hors ? 1 : 0)].push(activite);
  }
  const retenus = rangs.find((rang) => rang.length > 0);
  if (!retenus) return null;
  const restants = dehorsDAbord(retenus, ctx, plage);
  const recents = poidsThemesRecents(ctx.scoring);
  const score = (activite: Activite) =>
    scoreActivite(activite, ctx.scoring, recents) -
    MALUS_ENFANT_HORS_AGE * enfantsHorsAge(activite, ctx) -
    MALUS_ENFANT_EN_ATTENTE * enAttente(activite, ctx) -
    MALUS_PAR_UTILISATION * (utilisations?.get(activite.id) ?? 0);
  const gardes = meilleures(restants, score, tailleSelection(ctx.prefs.varieteParJour));
  const tirage = ctx.prefs.varieteParJour === 'basse' ? 0 : Math.floor((ctx.rng ?? Math.random)() * gardes.length);
  const activite = gardes[Math.min(tirage, gardes.length - 1)];
  return { activite, raisons: raisonsDuChoix(activite, ctx) };
}
