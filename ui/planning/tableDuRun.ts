// A run's available activities as numbered rows. What the filters and the score read of an
// activity is worked out as seldom as it changes (once a run, once a day, once per group of
// children) and kept in arrays by row, so that each slot of each day only compares flags and adds
// up numbers. The rules stay where they are written (filtres.ts, choix.ts, saisons.ts): this
// module only decides when they are applied. Everything here lives and dies with one run.
import type { Activite } from '../catalogue';
import {
  autresTermesDuJour,
  dehorsDAbord,
  equilibreDuTheme,
  estDehors,
  malusDuGroupe,
  malusDUsage,
  poidsThemesRecents,
  rangDuCandidat,
  termeThemesRecents,
  tirerParmi,
} from './choix';
import { filtreDureePlage, filtreDuJour, filtreSaisonSemaine, filtresDuGroupe, type ContexteDuJour, type ExclusionAllergies } from './filtres';
import { horsDeLaSaison, saisonDuJour, type Saison } from './saisons';
import type { Plage, PlanningPreferences } from '../day';
import type { BornesAges, ContexteChoix, ContexteScore, EnfantPlanning, SourceAleatoire } from './records';

export interface TableDuRun {
  /** The available activities, in catalogue order: row i is `activites[i]`. */
  activites: readonly Activite[];
  /** Each row's id as a number; rows of one id share it, as the run's sets of ids do. */
  numeroId: number[];
  numerosParId: Map<string, number>;
  /** Each row's main theme and secondary themes, as numbers. */
  theme: number[];
  secondaires: number[][];
  numerosParTheme: Map<string, number>;
  /** By row: kept out of a week that already holds a seasonal activity. */
  uneSaisonParSemaine: number[];
  /** Per season, by row: meant for another season. */
  horsSaison: Map<Saison, number[]>;
  /** How many times each theme was placed as a main theme so far in the run. */
  comptesThemes: number[];
  /** How many times each id was placed so far in the run. */
  utilisations: number[];
  /** Per Monday-week, how many times each id was placed in it. */
  semaines: Map<string, number[]>;
  /** The day's arrays, worked afresh each day: one day is planned at a time. */
  jour: Pick<JourDeLaTable, 'scoreDuJour' | 'recente' | 'placee'> & { poidsThemes: number[] };
  /** What a slot's pick reads of its candidates, worked afresh for each slot. */
  tirage: { lignes: number[]; rangs: number[]; dehors: number[]; scores: number[]; equilibre: number[] };
}

export function tableDuRun(activites: readonly Activite[]): TableDuRun {
  const numerosParId = new Map<string, number>();
  const numerosParTheme = new Map<string, number>();
  const numeroId = zeros(activites.length);
  const theme = zeros(activites.length);
  const secondaires: number[][] = [];
  const uneSaisonParSemaine = zeros(activites.length);
  activites.forEach((activite, ligne) => {
    numeroId[ligne] = numero(numerosParId, activite.id);
    theme[ligne] = numero(numerosParTheme, activite.theme_principal);
    secondaires.push(activite.themes_secondaires.map((t) => numero(numerosParTheme, t)));
    uneSaisonParSemaine[ligne] = filtreSaisonSemaine(activite, { saisonDejaPlaceeCetteSemaine: true }) ? 0 : 1;
  });
  return {
    activites,
    numeroId,
    numerosParId,
    theme,
    secondaires,
    numerosParTheme,
    uneSaisonParSemaine,
    horsSaison: new Map(),
    comptesThemes: zeros(numerosParTheme.size),
    utilisations: zeros(numerosParId.size),
    semaines: new Map(),
    jour: {
      scoreDuJour: zeros(activites.length),
      recente: zeros(numerosParId.size),
      placee: zeros(numerosParId.size),
      poidsThemes: zeros(numerosParTheme.size),
    },
    tirage: {
      lignes: zeros(activites.length),
      rangs: zeros(activites.length),
      dehors: zeros(activites.length),
      scores: zeros(activites.length),
      equilibre: zeros(numerosParTheme.size),
    },
  };
}

/** A list of n zeros: small arrays of numbers, cheaper to make than typed arrays. */
function zeros(n: number): number[] {
  return new Array<number>(n).fill(0);
}

function numero(numeros: Map<string, number>, cle: string): number {
  let n = numeros.get(cle);
  if (n === undefined) {
    n = numeros.size;
    numeros.set(cle, n);
  }
  return n;
}

/** What a day of the run reads of its candidates, worked out when the day begins. */
export interface JourDeLaTable {
  /** The rows the day's weather, kind and season allow, in catalogue order. */
  lignes: number[];
  /** By row: the score's terms that hold all day (`scoreDuJour`). */
  scoreDuJour: number[];
  /** By row: meant for another season than the day's. */
  horsSaison: number[];
  /** By id number: used lately, or placed earlier that day. */
  recente: number[];
  /** By id number: placed earlier that day. */
  placee: number[];
  /** By id number: placed in the day's Monday-week so far. */
  semaine: number[];
}

export interface DonneesDuJour extends ContexteDuJour {
  dateDuJour: string;
  semaine: string;
  scoring: Pick<ContexteScore, 'themesRecents' | 'exclureCategoriesRecentes' | 'exterieurSiBeau' | 'meteoFavorable' | 'feteActive'>;
  /** The ids that count as used lately on that day: the context's recent ones, those of the last days of the run. */
  recents: ReadonlyArray<Iterable<string>>;
}

/** The rows meant for another season than `saison`, worked out once a run for each season met. */
function horsDeLaSaisonParLigne(table: TableDuRun, saison: Saison): number[] {
  let hors = table.horsSaison.get(saison);
  if (!hors) {
    hors = table.activites.map((activite) => (horsDeLaSaison(activite, saison) ? 1 : 0));
    table.horsSaison.set(saison, hors);
  }
  return hors;
}

/** The day's reading of the rows; the arrays of the day before are worked over afresh. */
export function jourDeLaTable(table: TableDuRun, donnees: DonneesDuJour): JourDeLaTable {
  const { activites } = table;
  const { scoreDuJour: duJour, recente, placee } = table.jour;
  const lignes: number[] = [];
  for (let ligne = 0; ligne < activites.length; ligne++) if (filtreDuJour(activites[ligne], donnees)) lignes.push(ligne);
  // The last days' themes by number, so that each row adds up their weights from an array.
  const { scoring } = donnees;
  const poids = poidsThemesRecents(scoring);
  const { poidsThemes } = table.jour;
  poidsThemes.fill(0);
  for (const [t, p] of poids) {
    const n = table.numerosParTheme.get(t);
    if (n !== undefined) poidsThemes[n] = p;
  }
  const poidsDe = (t: number) => poidsThemes[t];
  const avecThemes = scoring.exclureCategoriesRecentes && poids.size > 0;
  for (const ligne of lignes) {
    const themes = avecThemes ? termeThemesRecents(table.theme[ligne], table.secondaires[ligne], poidsDe) : 0;
    duJour[ligne] = themes + autresTermesDuJour(activites[ligne], scoring);
  }
  recente.fill(0);
  placee.fill(0);
  for (const ids of donnees.recents) for (const id of ids) {
    const n = table.numerosParId.get(id);
    if (n !== undefined) recente[n] = 1;
  }
  let semaine = table.semaines.get(donnees.semaine);
  if (!semaine) {
    semaine = zeros(table.numerosParId.size);
    table.semaines.set(donnees.semaine, semaine);
  }
  return { lignes, scoreDuJour: duJour, horsSaison: horsDeLaSaisonParLigne(table, saisonDuJour(donnees.dateDuJour)), recente, placee, semaine };
}

/** What a group of children reads of the rows, worked out when the group is first met. */
export interface GroupeDeLaTable {
  /** By row: allowed by the group's ages, size and allergies. */
  admise: number[];
  nombreAdmises: number;
  /** By row: what the activity loses for this group (`malusDuGroupe`). */
  malus: number[];
  /** By row: a candidate in at least one of the group's slots. */
  candidate: number[];
  nombreCandidates: number;
  /** Per slot, by row: allowed, and not longer than the slot. */
  parPlage: Map<Pick<Plage, 'heure_debut' | 'heure_fin'>, number[]>;
}

export function groupeDeLaTable(
  table: TableDuRun,
  enfants: EnfantPlanning[],
  bornesAges: BornesAges | undefined,
  allergies: ExclusionAllergies,
): GroupeDeLaTable {
  const { activites } = table;
  const ctx = { enfants, bornesAges };
  const admise = zeros(activites.length);
  const malus = zeros(activites.length);
  let nombreAdmises = 0;
  activites.forEach((activite, ligne) => {
    if (!filtresDuGroupe(activite, ctx, allergies)) return;
    admise[ligne] = 1;
    nombreAdmises += 1;
    malus[ligne] = malusDuGroupe(activite, ctx);
  });
  return { admise, nombreAdmises, malus, candidate: zeros(activites.length), nombreCandidates: 0, parPlage: new Map() };
}

/** What a slot's pick reads beside the day and the group. */
export interface ContexteDuTirage extends Pick<ContexteChoix, 'meteo' | 'contexte'> {
  scoring: Pick<ContexteScore, 'equilibreSurPeriode' | 'totalActivitesChoisies'>;
  prefs: Pick<PlanningPreferences, 'varieteParJour'>;
  plage: Pick<Plage, 'heure_debut' | 'heure_fin' | 'type'>;
  saisonDejaPlaceeCetteSemaine: boolean;
  rng?: SourceAleatoire;
}

/**
 * The row picked for the slot (see `tirerParmi`), or null when none is left. The candidates are
 * the rows the day, the group and the slot's length allow, and the week's seasonal limit; each
 * is counted as a candidate of the group.
 */
export function tirerPourLaPlage(table: TableDuRun, jour: JourDeLaTable, groupe: GroupeDeLaTable, ctx: ContexteDuTirage): number | null {
  const { numeroId, theme, utilisations, activites, uneSaisonParSemaine, tirage } = table;
  const { lignes, rangs, scores, equilibre } = tirage;
  const admise = admisesPourLaPlage(table, groupe, ctx.plage);
  // The balance term depends on the main theme only: once per theme rather than per candidate.
  for (let t = 0; t < equilibre.length; t++) equilibre[t] = equilibreDuTheme(table.comptesThemes[t], ctx.scoring);
  const dehors = dehorsDAbord(ctx, ctx.plage) ? tirage.dehors : null;
  let nombre = 0;
  // A row of a worse rank than one already met can no longer be picked: it is left out unscored.
  let meilleurRang = Infinity;
  for (const ligne of jour.lignes) {
    if (admise[ligne] === 0 || (ctx.saisonDejaPlaceeCetteSemaine && uneSaisonParSemaine[ligne] === 1)) continue;
    if (groupe.candidate[ligne] === 0) {
      groupe.candidate[ligne] = 1;
      groupe.nombreCandidates += 1;
    }
    const n = numeroId[ligne];
    const rang = rangDuCandidat(jour.placee[n] === 1, jour.semaine[n], jour.horsSaison[ligne] === 1);
    if (rang < 0 || rang > meilleurRang) continue;
    meilleurRang = rang;
    lignes[nombre] = ligne;
    rangs[nombre] = rang;
    if (dehors) dehors[nombre] = estDehors(activites[ligne]) ? 1 : 0;
    scores[nombre] = jour.scoreDuJour[ligne] + equilibre[theme[ligne]] - malusDUsage(jour.recente[n] === 1, utilisations[n]) - groupe.malus[ligne];
    nombre += 1;
  }
  const position = tirerParmi({ nombre, rangs, dehors, scores }, ctx.prefs, ctx.rng);
  return position < 0 ? null : lignes[position];
}

/** By row: allowed for the group and not longer than the slot, worked out once per group and slot. */
function admisesPourLaPlage(table: TableDuRun, groupe: GroupeDeLaTable, plage: Pick<Plage, 'heure_debut' | 'heure_fin'>): number[] {
  let admise = groupe.parPlage.get(plage);
  if (!admise) {
    admise = table.activites.map((activite, ligne) => (groupe.admise[ligne] === 1 && filtreDureePlage(activite, plage) ? 1 : 0));
    groupe.parPlage.set(plage, admise);
  }
  return admise;
}

/** How many times the row's main theme was placed so far in the run. */
export const compteDuTheme = (table: TableDuRun, ligne: number) => table.comptesThemes[table.theme[ligne]];

/** Counts a placed row: its theme, its use in the run and the week, placed that day and so used lately. */
export function noterLigne(table: TableDuRun, jour: JourDeLaTable, ligne: number): void {
  table.comptesThemes[table.theme[ligne]] += 1;
  const n = table.numeroId[ligne];
  table.utilisations[n] += 1;
  jour.semaine[n] += 1;
  jour.placee[n] = 1;
  jour.recente[n] = 1;
}

