// Scoring and the pick for one slot: among the activities that pass the hard filters, prefer
// themes not seen lately, balance themes over the period, favour outdoors in fine weather and the
// seasonal theme, avoid what was just used, then draw among the best few.
import type { Activite } from '../catalogue';
import type { Plage } from '../day';
import { passeFiltresDurs } from './filtres';
import type { ChoixActivite, ContexteChoix, ContexteScore } from './records';

const POIDS_THEME_PRINCIPAL = 3;
const PART_ATTENDUE_THEME = 10; // a theme's expected share is a tenth of what was placed
const BONUS_SAISON = 12;
const MALUS_RECENT = 5;
const BONUS_SECONDAIRES_MAX = 3;

/** Penalty for themes placed on the earlier days of the window; the later the day, the heavier. */
function termeThemesRecents(activite: Activite, scoring: ContexteScore): number {
  let total = 0;
  scoring.themesRecents.forEach((themes, index) => {
    const poids = index + 1;
    if (themes.includes(activite.theme_principal)) total -= POIDS_THEME_PRINCIPAL * poids;
    for (const secondaire of activite.themes_secondaires) if (themes.includes(secondaire)) total -= poids;
  });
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

export function scoreActivite(activite: Activite, scoring: ContexteScore): number {
  let score = 0;
  if (scoring.exclureCategoriesRecentes) score += termeThemesRecents(activite, scoring);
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
function meilleures(activites: Activite[], scoring: ContexteScore, k: number): Activite[] {
  const gardees: Activite[] = [];
  const scores: number[] = [];
  for (const activite of activites) {
    const score = scoreActivite(activite, scoring);
    if (gardees.length === k && score <= scores[k - 1]) continue;
    // After every kept one with a score at least as high: an equal score came earlier in the list.
    let place = gardees.length;
    while (place > 0 && scores[place - 1] < score) place -= 1;
    gardees.splice(place, 0, activite);
    scores.splice(place, 0, score);
    if (gardees.length > k) {
      gardees.pop();
      scores.pop();
    }
  }
  return gardees;
}

/** The activity for the slot and why, or null when no activity passes the hard filters. */
export function choisirActivite(plage: Pick<Plage, 'heure_debut' | 'heure_fin'>, catalogue: Activite[], ctx: ContexteChoix): ChoixActivite | null {
  return choisirParmi(
    catalogue.filter((activite) => passeFiltresDurs(activite, plage, ctx)),
    ctx,
  );
}

/** The pick among activities known to pass the hard filters, or null when there are none. */
export function choisirParmi(candidats: Activite[], ctx: ContexteChoix): ChoixActivite | null {
  if (candidats.length === 0) return null;
  const exclus = new Set(ctx.idsExclus ?? []);
  const nouveaux = exclus.size > 0 ? candidats.filter((activite) => !exclus.has(activite.id)) : candidats;
  // A repeat within the day is better than an empty slot.
  const restants = nouveaux.length > 0 ? nouveaux : candidats;
  const gardes = meilleures(restants, ctx.scoring, tailleSelection(ctx.prefs.varieteParJour));
  const tirage = ctx.prefs.varieteParJour === 'basse' ? 0 : Math.floor((ctx.rng ?? Math.random)() * gardes.length);
  const activite = gardes[Math.min(tirage, gardes.length - 1)];
  return { activite, raisons: raisonsDuChoix(activite, ctx) };
}
