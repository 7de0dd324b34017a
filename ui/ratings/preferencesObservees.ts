// What a child's ratings over a period say: the themes the child prefers, the favourite
// activities, the themes worth another approach and the week-by-week trend. Pure functions over
// the ratings (newest first) and the catalogue.
import type { Activite } from '../catalogue';
import { addDays, toIsoDate } from '../app/dates';

export type ValeurNotation = 'LOVED' | 'OK' | 'PASSED';

/** The fields of a rating these readings use. */
export interface NotationLue {
  id: number;
  planningDate: string;
  activiteId: string;
  value: ValeurNotation | string;
  note: string | null;
}

export const POIDS_NOTATION: Record<ValeurNotation, number> = { LOVED: 2, OK: 1, PASSED: -1 };

export const PERIODES_JOURS = [30, 60, 90] as const;
export type PeriodeJours = (typeof PERIODES_JOURS)[number];

export interface ScoreDomaine {
  domaine: string;
  total: number;
  loved: number;
  ok: number;
  passed: number;
  score: number;
}

export interface DomainePrefere {
  rank: number;
  domaine: string;
  score: number;
  proportion: number;
  exemplesTitresActivites: string[];
}

export interface CoupDeCoeur {
  activite: Activite;
  lovedCount: number;
  firstLovedAt: string | null;
  firstNote: string | null;
}

export interface SemaineNotations {
  weekStart: string;
  loved: number;
  ok: number;
  passed: number;
  total: number;
}

const poids = (value: string): number => POIDS_NOTATION[value as ValeurNotation] ?? 0;

function catalogueParId(activites: readonly Activite[]): Map<string, Activite> {
  return new Map(activites.map((a) => [a.id, a]));
}

/** Per theme of the rated activities, best score first; equal scores in the order first met. */
export function scoresParDomaine(notations: readonly NotationLue[], activites: readonly Activite[]): ScoreDomaine[] {
  const catalogue = catalogueParId(activites);
  const domaines = new Map<string, ScoreDomaine>();
  for (const n of notations) {
    const activite = catalogue.get(n.activiteId);
    if (!activite) continue;
    const d = domaines.get(activite.theme_principal) ?? { domaine: activite.theme_principal, total: 0, loved: 0, ok: 0, passed: 0, score: 0 };
    d.total += 1;
    if (n.value === 'LOVED') d.loved += 1;
    else if (n.value === 'OK') d.ok += 1;
    else if (n.value === 'PASSED') d.passed += 1;
    d.score += poids(n.value);
    domaines.set(d.domaine, d);
  }
  // Array.prototype.sort is stable: equal scores keep the order of first appearance.
  return [...domaines.values()].sort((a, b) => b.score - a.score);
}

function exemplesDuDomaine(domaine: string, notations: readonly NotationLue[], catalogue: Map<string, Activite>): string[] {
  const parTitre = new Map<string, { count: number; latest: string }>();
  for (const n of notations) {
    const activite = catalogue.get(n.activiteId);
    if (activite?.theme_principal !== domaine) continue;
    const e = parTitre.get(activite.titre) ?? { count: 0, latest: '' };
    e.count += 1;
    if (n.planningDate > e.latest) e.latest = n.planningDate;
    parTitre.set(activite.titre, e);
  }
  return [...parTitre.entries()]
    .sort(([, a], [, b]) => b.count - a.count || (a.latest < b.latest ? 1 : a.latest > b.latest ? -1 : 0))
    .slice(0, 3)
    .map(([titre]) => titre);
}

export function domainesPreferes(notations: readonly NotationLue[], activites: readonly Activite[]): DomainePrefere[] {
  const catalogue = catalogueParId(activites);
  const positifs = scoresParDomaine(notations, activites)
    .filter((d) => d.score > 0)
    .slice(0, 3);
  const premier = positifs[0]?.score ?? 0;
  return positifs.map((d, i) => ({
    rank: i + 1,
    domaine: d.domaine,
    score: d.score,
    proportion: premier === 0 ? 0 : d.score / premier,
    exemplesTitresActivites: exemplesDuDomaine(d.domaine, notations, catalogue),
  }));
}

export function coupsDeCoeur(notations: readonly NotationLue[], activites: readonly Activite[]): CoupDeCoeur[] {
  const catalogue = catalogueParId(activites);
  type Acc = { lovedCount: number; firstLovedAt: string | null; okAvecNote: number; note: { date: string; text: string } | null };
  const parActivite = new Map<string, Acc>();
  for (const n of notations) {
    const acc = parActivite.get(n.activiteId) ?? { lovedCount: 0, firstLovedAt: null, okAvecNote: 0, note: null };
    const hasNote = n.note !== null && n.note !== '';
    if (n.value === 'LOVED') {
      acc.lovedCount += 1;
      if (acc.firstLovedAt === null || n.planningDate < acc.firstLovedAt) acc.firstLovedAt = n.planningDate;
    }
    if (n.value === 'OK' && hasNote) acc.okAvecNote += 1;
    // Strictly earlier only: at equal dates the first met (the newest id) keeps its place.
    if (hasNote && (acc.note === null || n.planningDate < acc.note.date)) acc.note = { date: n.planningDate, text: n.note! };
    parActivite.set(n.activiteId, acc);
  }
  const coups: CoupDeCoeur[] = [];
  for (const [id, acc] of parActivite) {
    const activite = catalogue.get(id);
    if (!activite || (acc.lovedCount === 0 && acc.okAvecNote === 0)) continue;
    coups.push({ activite, lovedCount: acc.lovedCount, firstLovedAt: acc.firstLovedAt, firstNote: acc.note?.text ?? null });
  }
  return coups.sort((a, b) => b.lovedCount - a.lovedCount).slice(0, 5);
}

/** Themes the child took to unevenly: worth trying with another material or at another time. */
export function domainesACreuser(notations: readonly NotationLue[], activites: readonly Activite[]): ScoreDomaine[] {
  return scoresParDomaine(notations, activites)
    .filter((d) => d.total >= 3 && d.passed >= 1 && d.ok >= 1 && d.score >= -1 && d.score <= 2)
    .slice(0, 3);
}

/** Whole weeks before today, oldest first; today's ratings fall in none of them. */
export function evolutionHebdomadaire(notations: readonly NotationLue[], periode: number, aujourdhui: Date): SemaineNotations[] {
  const semaines: SemaineNotations[] = [];
  for (let s = Math.ceil(periode / 7) - 1; s >= 0; s--) {
    const debut = toIsoDate(addDays(aujourdhui, -7 * (s + 1)));
    const fin = toIsoDate(addDays(aujourdhui, -7 * s));
    const semaine: SemaineNotations = { weekStart: debut, loved: 0, ok: 0, passed: 0, total: 0 };
    for (const n of notations) {
      if (n.planningDate < debut || n.planningDate >= fin) continue;
      semaine.total += 1;
      if (n.value === 'LOVED') semaine.loved += 1;
      else if (n.value === 'OK') semaine.ok += 1;
      else if (n.value === 'PASSED') semaine.passed += 1;
    }
    semaines.push(semaine);
  }
  return semaines;
}
