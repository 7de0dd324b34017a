// The generator: day after day, the children present, the kind of day and its weather decide
// which activity slots are filled, one after the other, carrying what was placed (themes,
// activities, seasonal picks per week) into the next choices. Each activity is planned for the
// children it suits, and names the others. A slot left empty is explained, and so is a group
// offered too few activities for its slots: the run's alerts name the most specific cause found.
// Pure: the clock (for ages) and the random source are its only outside inputs.
import { memoParTexte, type Activite } from '../catalogue';
import { toMinutes, type Plage, type PlanningPreferences } from '../day';
import { choisirActivite, raisonsDuChoix } from './choix';
import {
  bornesAgesCatalogue,
  exclusionAllergiesDuRun,
  filtreAge,
  filtreTailleGroupe,
  filtreDeLaPlage,
  filtresDuRun,
  minutesDePlage,
  type ExclusionAllergies,
} from './filtres';
import { compteDuTheme, groupeDeLaTable, jourDeLaTable, noterLigne, tableDuRun, tirerPourLaPlage, type GroupeDeLaTable, type JourDeLaTable, type TableDuRun } from './tableDuRun';
import { AGE_MIN_ACTIVITES, agesDe, enfantsAdmis, enfantsAPartStockes, raisonExclusion, repartirAdmis, type Repartition } from './participants';
import { meteoDuMois } from './saisons';
import { JOURS_SEMAINE, addDays, startOfWeek, toIsoDate } from '../app/dates';
import {
  PREFERENCES_PAR_DEFAUT,
  type ActivitePlanifiee,
  type EnfantAPart,
  type AlertePlanning,
  type BornesAges,
  type ChoixActivite,
  type ContexteChoix,
  type ContextePlanning,
  type DemandePlanning,
  type EnfantPlanning,
  type JourPlanifie,
  type MeteoPlanning,
  type PlagePlanifiee,
  type ResultatPlanning,
  type StatistiquesPlanning,
  type TypeJournee,
} from './records';

export const NOMBRE_JOURS_MAX = 30;
export const ERREUR_NOMBRE_JOURS = 'nombreJours doit être entre 1 et 30';

/** The slot kinds the generator fills. */
export const TYPES_PLAGE_ACTIVITE: readonly string[] = ['activite_dirigee', 'activite_exterieure'];

const estPlageActivite = (type: string) => TYPES_PLAGE_ACTIVITE.includes(type);
const MIDI = '12:00';
const MIN_JOURS_ALERTES_PERIODE = 5;
/** A group is told why when its candidates are fewer than a third of its activity slots. */
const PART_MIN_CANDIDATS = 3;
/** A library with fewer available items than this is named as small. */
export const BIBLIOTHEQUE_PETITE = 10;

/** The id of the calm free-movement time planned for babies too young for any activity. */
export const ID_MOTRICITE_LIBRE = 'MOTRICITE_LIBRE';

/** The catalogue's material text as a list: cut at "," and ";", pieces trimmed, empty ones dropped. */
export function decouperMateriel(texte: string): string[] {
  return [...materielDecoupe(texte)];
}

// A run places the same few activities again and again; each planned activity gets its own list.
const materielDecoupe = memoParTexte((texte: string): readonly string[] =>
  texte
    .split(/[,;]/)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== ''),
);

// The optional texts a planned activity copies, in their stored order, with their catalogue field.
const TEXTES_OPTIONNELS = [
  ['deroule', 'deroule'],
  ['variations', 'variations'],
  ['benefices', 'benefices'],
  ['conseilsSecurite', 'conseils_securite'],
  ['lieu', 'lieu'],
  ['energieEnfant', 'energie_enfant'],
  ['feteId', 'fete_id'],
] as const satisfies ReadonlyArray<readonly [keyof ActivitePlanifiee, keyof Activite]>;

/** The planned form of a chosen activity, keys in their stored order, empty texts left out. */
export function toActivitePlanifiee(
  choix: ChoixActivite,
  enfantsConcernes: number[],
  plage: Pick<Plage, 'heure_debut' | 'heure_fin'>,
  enfantsAPart?: EnfantAPart[],
): ActivitePlanifiee {
  const a = choix.activite;
  const minutesPlage = minutesDePlage(plage);
  const planifiee: ActivitePlanifiee = {
    activiteId: a.id,
    titre: a.titre,
    themes: [a.theme_principal, ...a.themes_secondaires],
    enfantsConcernes,
    duree: Math.min(a.duree_max_min, Math.max(minutesPlage, a.duree_min_min)),
    materielRequis: decouperMateriel(a.materiel_texte),
    raisonsDuChoix: choix.raisons,
  };
  for (const [cle, champ] of TEXTES_OPTIONNELS) {
    const valeur = a[champ];
    if (valeur) (planifiee as unknown as Record<string, unknown>)[cle] = valeur;
  }
  if (enfantsAPart) planifiee.enfantsAPart = enfantsAPart;
  return planifiee;
}

/**
 * A calm time of free movement for babies too young for any activity: on their back or tummy on
 * a firm mat, free to move as they please. Stored in French like a generated activity; the
 * screens show it in the language of the moment.
 */
export function motriciteLibre(enfantsConcernes: number[], plage: Pick<Plage, 'heure_debut' | 'heure_fin'>): ActivitePlanifiee {
  return {
    activiteId: ID_MOTRICITE_LIBRE,
    titre: 'Motricité libre sur le tapis',
    themes: ['motricite_globale', 'sensoriel'],
    enfantsConcernes,
    duree: Math.max(0, toMinutes(plage.heure_fin) - toMinutes(plage.heure_debut)),
    materielRequis: ["tapis d'éveil"],
    raisonsDuChoix: ['moins de 6 mois : motricité libre'],
    deroule:
      "1. Poser le bébé sur le dos sur un tapis ferme, au calme\n2. Laisser à portée de main un ou deux objets sûrs à saisir\n3. Le laisser bouger, se tourner et explorer à son rythme\n4. Rester à côté, lui parler et répondre à ses regards",
    benefices: 'Laisse le bébé découvrir son corps et ses mouvements à son rythme.',
    conseilsSecurite: 'Toujours sur le dos pour dormir ; sur le ventre seulement éveillé et sous le regard de l’adulte ; rien de petit à portée.',
    lieu: 'interieur',
    energieEnfant: 'calme',
  };
}

/** Totals of the given days; themes and outdoor days are read from the catalogue. */
export function computeStatistiques(jours: JourPlanifie[], catalogue: Activite[] | Map<string, Activite>): StatistiquesPlanning {
  const parId = catalogue instanceof Map ? catalogue : new Map(catalogue.map((a) => [a.id, a]));
  const stats: StatistiquesPlanning = {
    totalActivitesPlanifiees: 0,
    totalPlagesOuvertes: 0,
    repartitionThemes: {},
    dureeMinutesActivites: 0,
    joursAvecExterieur: 0,
  };
  for (const jour of jours) {
    let dehors = false;
    for (const plage of jour.plages) {
      if (estPlageActivite(plage.type)) stats.totalPlagesOuvertes += 1;
      if (!plage.activite) continue;
      stats.totalActivitesPlanifiees += 1;
      stats.dureeMinutesActivites += plage.activite.duree;
      const activite = parId.get(plage.activite.activiteId);
      if (!activite) continue;
      stats.repartitionThemes[activite.theme_principal] = (stats.repartitionThemes[activite.theme_principal] ?? 0) + 1;
      if (activite.lieu === 'exterieur' || activite.lieu === 'les_deux') dehors = true;
    }
    if (dehors) stats.joursAvecExterieur += 1;
  }
  return stats;
}

function aMotriciteGlobale(jours: JourPlanifie[]): boolean {
  return jours.some((jour) => jour.plages.some((plage) => plage.activite?.themes[0] === 'motricite_globale'));
}

/** Why slots stayed empty, from the most specific cause to the least. */
export const CAUSES_PLAGES_VIDES = [
  'aucun_enfant_present',
  'aucun_materiel',
  'motricite_libre',
  'ages_du_groupe',
  'variete_ages',
  'allergies',
  'variete_materiel',
  'materiel_limite',
  'variete_taille_groupe',
  'trop_peu_activites',
] as const;

export type CausePlageVide = (typeof CAUSES_PLAGES_VIDES)[number];

/** The causes met by a run, each with the details of its first occurrence. */
export type CausesDuRun = Map<CausePlageVide, AlertePlanning['params']>;

/** The run's warnings: the causes of empty slots, most specific first, then the period's own. */
export function alertesPlanning(
  jours: JourPlanifie[],
  stats: StatistiquesPlanning,
  nombreJours: number,
  joursSousMinimum: number,
  activitesMin: number,
  causes: CausesDuRun = new Map(),
): AlertePlanning[] {
  const alertes: AlertePlanning[] = [];
  for (const code of CAUSES_PLAGES_VIDES) {
    if (!causes.has(code)) continue;
    const params = causes.get(code);
    alertes.push(params ? { code, params } : { code });
  }
  const placees = stats.totalActivitesPlanifiees;
  // Said only when no cause explains it better.
  if (placees === 0 && stats.totalPlagesOuvertes > 0 && alertes.length === 0) alertes.push({ code: 'aucune_activite_placee' });
  const periode = nombreJours >= MIN_JOURS_ALERTES_PERIODE && placees > 0;
  if (periode && stats.joursAvecExterieur === 0) alertes.push({ code: 'aucune_activite_exterieure' });
  if (periode && !aMotriciteGlobale(jours)) alertes.push({ code: 'aucune_motricite_globale' });
  if (joursSousMinimum > 0) alertes.push({ code: 'jours_sous_minimum', params: { count: joursSousMinimum, min: activitesMin } });
  return alertes;
}

const demiJournee = (plage: Plage) => (plage.heure_debut < MIDI ? 'matin' : 'aprem');

/** Present children concerned by a slot, by their half-day flags for that weekday. */
function enfantsDeLaPlage(presents: EnfantPlanning[], jourSemaine: string, plage: Plage): EnfantPlanning[] {
  const demi = demiJournee(plage);
  return presents.filter((enfant) => {
    const entree = enfant.demi_journees[jourSemaine as keyof typeof enfant.demi_journees];
    return !entree || (!entree.matin && !entree.aprem) || entree[demi];
  });
}

/** Entries by calendar day; for a day given twice the later entry wins. */
function parDate<E extends { date: Date }, T>(entrees: E[] | undefined, valeur: (entree: E) => T): Map<string, T> {
  return new Map((entrees ?? []).map((entree) => [toIsoDate(entree.date), valeur(entree)]));
}

function feteDuJour(fete: ContextePlanning['feteActive'], iso: string): string | null {
  if (typeof fete === 'function') return fete(iso);
  return fete ?? null;
}

/** The last `n` entries of a list, none when n is 0 or less. */
const derniers = <T>(liste: T[], n: number): T[] => (n > 0 ? liste.slice(-n) : []);

/** Everything a run carries from one day to the next. */
interface EtatRun {
  prefs: PlanningPreferences;
  totalPlacees: number;
  themesParJour: string[][];
  idsParJour: string[][];
  semainesSaison: Set<string>;
  joursSousMinimum: number;
  /** Per child, how many times the child waited for another turn over an activity's group size. */
  foisAPart: Map<number, number>;
  causes: CausesDuRun;
  bornesAges?: BornesAges;
  /** Whether the library holds any available material. */
  avecMateriel: boolean;
  /** The catalogue less what the run's materials rule out. */
  disponibles: Activite[];
  /** The same activities as numbered rows, with the run's counts of their use. */
  table: TableDuRun;
  /** Each group of children met so far, so the filters' work on a group is done once a run. */
  groupes: Map<string, Groupe>;
  /** The group of each weekday's morning and afternoon met so far, null for none: present children change by those only. */
  groupesParMoment: Map<string, Groupe | null>;
  /** Each child's place in the request, which names a group. */
  rangs: Map<EnfantPlanning, number>;
  /** What the children's allergies exclude, read once a run rather than per slot of every day. */
  allergies: ExclusionAllergies;
}

interface Groupe {
  enfants: EnfantPlanning[];
  /** The rows the group's ages, size and allergies allow, and those that were candidates in its slots. */
  lignes: GroupeDeLaTable;
  /** The activity slots the group was planned in. */
  plages: number;
  /** By row of an activity placed for the group, the children its ages and objects allow. */
  admis: Map<number, Repartition<EnfantPlanning>>;
}

interface JourDuRun {
  iso: string;
  semaine: string;
  jourSemaine: string;
  presents: EnfantPlanning[];
  actif: boolean;
  meteo: MeteoPlanning;
  contexte: TypeJournee;
  meteoFavorable: boolean;
  feteActive: string | null;
  /** What an active day reads of the available activities: those its weather, kind and season allow, their day's scores. */
  lignes: JourDeLaTable | null;
  themes: string[];
  ids: string[];
  /** Slots given an activity or a time of free movement. */
  remplies: number;
}

/** The group of children a slot concerns, null for none. */
function groupeDeLaPlage(etat: EtatRun, jour: JourDuRun, plage: Plage): Groupe | null {
  const moment = jour.jourSemaine + demiJournee(plage);
  let groupe = etat.groupesParMoment.get(moment);
  if (groupe === undefined) {
    const concernes = enfantsDeLaPlage(jour.presents, jour.jourSemaine, plage);
    groupe = concernes.length > 0 ? groupeDuRun(etat, concernes) : null;
    etat.groupesParMoment.set(moment, groupe);
  }
  return groupe;
}

function groupeDuRun(etat: EtatRun, enfants: EnfantPlanning[]): Groupe {
  const cle = enfants.map((enfant) => etat.rangs.get(enfant)).join(',');
  let groupe = etat.groupes.get(cle);
  if (!groupe) {
    groupe = { enfants, lignes: groupeDeLaTable(etat.table, enfants, etat.bornesAges, etat.allergies), plages: 0, admis: new Map() };
    etat.groupes.set(cle, groupe);
  }
  return groupe;
}

function planifierPlage(plage: Plage, jour: JourDuRun, etat: EtatRun, ctx: ContextePlanning): PlagePlanifiee {
  const planifiee: PlagePlanifiee = {
    plageHoraireId: plage.id,
    heureDebut: plage.heure_debut,
    heureFin: plage.heure_fin,
    type: plage.type,
    nom: plage.nom,
  };
  const { prefs } = etat;
  // A protected slot (a meal, the nap) is the minder's: the planner leaves it as it is.
  if (!estPlageActivite(plage.type) || plage.est_protegee || !jour.actif || jour.remplies >= prefs.activitesMax) return planifiee;
  const groupe = groupeDeLaPlage(etat, jour, plage);
  if (!groupe) return planifiee;
  const { enfants } = groupe;
  groupe.plages += 1;
  noterBebes(etat, enfants);
  if (tousTropPetits(enfants)) {
    // No activity of the catalogue is for them yet: a calm time of free movement instead.
    planifiee.activite = motriciteLibre(enfants.map((e) => e.id), plage);
    jour.remplies += 1;
    return planifiee;
  }
  const duJour = jour.lignes!;
  const { activites } = etat.table;
  const saisonPlacee = etat.semainesSaison.has(jour.semaine);
  const scoring = { equilibreSurPeriode: prefs.equilibreSurPeriode, totalActivitesChoisies: etat.totalPlacees, feteActive: jour.feteActive };
  const ligne = tirerPourLaPlage(etat.table, duJour, groupe.lignes, {
    meteo: jour.meteo,
    contexte: jour.contexte,
    scoring,
    prefs,
    plage,
    saisonDejaPlaceeCetteSemaine: saisonPlacee,
    rng: ctx.rng,
  });
  if (ligne === null) {
    const pourLeJour = duJour.lignes.map((l) => activites[l]).filter(filtreDeLaPlage(plage, { saisonDejaPlaceeCetteSemaine: saisonPlacee }));
    noterCause(etat, causePlageVide(pourLeJour, { enfants, bornesAges: etat.bornesAges, idsExclus: jour.ids }, etat.allergies));
    return planifiee;
  }
  const activite = activites[ligne];
  const choix: ChoixActivite = { activite, raisons: raisonsDuChoix(activite, compteDuTheme(etat.table, ligne), scoring) };
  let admis = groupe.admis.get(ligne);
  if (!admis) {
    admis = enfantsAdmis(activite, enfants);
    groupe.admis.set(ligne, admis);
  }
  const { concernes: participants, aPart } = repartirAdmis(admis, activite, enfants, etat.foisAPart);
  for (const { enfant, raison } of aPart) if (raison === 'groupe') etat.foisAPart.set(enfant.id, (etat.foisAPart.get(enfant.id) ?? 0) + 1);
  planifiee.activite = toActivitePlanifiee(choix, participants.map((e) => e.id), plage, enfantsAPartStockes(aPart));
  jour.remplies += 1;
  noterLigne(etat.table, duJour, ligne);
  etat.totalPlacees += 1;
  jour.themes.push(activite.theme_principal);
  jour.ids.push(activite.id);
  if (activite.fete_id) etat.semainesSaison.add(jour.semaine);
  return planifiee;
}

/**
 * Why a slot found nothing: the activities the day and the slot allow all leave out some child
 * of the group by age (the child named is the one the fewest of them suit) or by allergy; or too
 * few activities remain beside those already placed that day. An empty library is said apart.
 */
function causePlageVide(pourLaPlage: Activite[], ctx: Pick<ContexteChoix, 'enfants' | 'bornesAges' | 'idsExclus'>, allergies: ExclusionAllergies): [CausePlageVide, AlertePlanning['params']?] {
  const exclus = new Set(ctx.idsExclus ?? []);
  const nouvelles = pourLaPlage.filter((activite) => !exclus.has(activite.id));
  if (nouvelles.length > 0 && !nouvelles.some((activite) => filtreAge(activite, ctx))) {
    return ['ages_du_groupe', enfantLeMoinsServi(nouvelles, ctx.enfants)];
  }
  const admisesParAge = nouvelles.filter((activite) => filtreAge(activite, ctx));
  if (admisesParAge.length > 0 && admisesParAge.every((activite) => allergies(activite, ctx.enfants))) {
    const prenoms = ctx.enfants.filter((enfant) => (enfant.allergies ?? '').trim() !== '').map((enfant) => enfant.prenom ?? '');
    return ['allergies', { prenoms: prenoms.join(', ') }];
  }
  return ['trop_peu_activites'];
}

/** The child of known age whom the fewest of the activities let take part, with its age in months. */
function enfantLeMoinsServi(activites: Activite[], enfants: EnfantPlanning[]): AlertePlanning['params'] {
  const ages = agesDe(enfants);
  let choisi: { prenom: string; ageMois: number; adaptees: number } | null = null;
  enfants.forEach((enfant, i) => {
    const ageMois = ages[i];
    if (ageMois === null) return;
    const adaptees = activites.filter((activite) => raisonExclusion(activite, ageMois) === null).length;
    if (!choisi || adaptees < choisi.adaptees) choisi = { prenom: enfant.prenom ?? '', ageMois, adaptees };
  });
  return choisi ? { prenom: (choisi as { prenom: string }).prenom, ageMois: (choisi as { ageMois: number }).ageMois } : undefined;
}

function noterCause(etat: EtatRun, [cause, params]: [CausePlageVide, AlertePlanning['params']?]): void {
  if (!etat.causes.has(cause)) etat.causes.set(cause, params);
}

/** Whether every child of the slot is of known age and younger than any activity is meant for. */
function tousTropPetits(enfants: EnfantPlanning[]): boolean {
  return agesDe(enfants).every((age) => age !== null && age < AGE_MIN_ACTIVITES);
}

/** The first baby met too young for the activities is named by the run's alert. */
function noterBebes(etat: EtatRun, enfants: EnfantPlanning[]): void {
  if (etat.causes.has('motricite_libre')) return;
  const ages = agesDe(enfants);
  const i = ages.findIndex((age) => age !== null && age < AGE_MIN_ACTIVITES);
  if (i >= 0) etat.causes.set('motricite_libre', { prenom: enfants[i].prenom ?? '', ageMois: ages[i]! });
}

/**
 * When a group was offered fewer activities than a third of its slots, why: the activities its
 * children's ages allow, the library, or the group's size. A cause is the one whose lifting alone
 * would give the group enough activities, else the one that would give it the most; none when
 * lifting none of them would change anything (the weather, the season or the slots' length).
 */
function causesDeVariete(etat: EtatRun, catalogue: Activite[]): void {
  for (const groupe of etat.groupes.values()) {
    const { nombreCandidates } = groupe.lignes;
    if (groupe.plages === 0 || nombreCandidates * PART_MIN_CANDIDATS >= groupe.plages || tousTropPetits(groupe.enfants)) continue;
    const ctx = { enfants: groupe.enfants, bornesAges: etat.bornesAges };
    const seuil = groupe.plages / PART_MIN_CANDIDATS;
    const admises = groupe.lignes.nombreAdmises;
    // What the children's allergies allow, whatever else: each lifting below keeps them.
    const sansAllergene = catalogue.filter((a) => !etat.allergies(a, groupe.enfants));
    const disponibles = new Set(etat.disponibles);
    const levees: Array<[CausePlageVide, number, AlertePlanning['params']]> = [
      [
        'variete_ages',
        sansAllergene.filter((a) => disponibles.has(a) && (a.nb_enfants_min ?? 0) <= groupe.enfants.length).length,
        enfantLeMoinsServi(etat.disponibles, groupe.enfants),
      ],
      [
        'variete_materiel',
        sansAllergene.filter((a) => filtreAge(a, ctx) && filtreTailleGroupe(a, ctx)).length,
        { count: nombreCandidates, plages: groupe.plages },
      ],
      [
        'variete_taille_groupe',
        sansAllergene.filter((a) => disponibles.has(a) && filtreAge(a, ctx)).length,
        { count: nombreCandidates, n: groupe.enfants.length },
      ],
    ];
    const utiles = levees.filter(([, nombre]) => nombre > admises);
    const suffisantes = utiles.filter(([, nombre]) => nombre >= seuil);
    const retenues = suffisantes.length > 0 ? suffisantes : [...utiles].sort((x, y) => y[1] - x[1]).slice(0, 1);
    for (const [cause, , params] of retenues) noterCause(etat, [cause, params]);
  }
  // One cause said once: an empty slot's cause already says what the variety one would.
  if (etat.causes.has('ages_du_groupe')) etat.causes.delete('variete_ages');
  if (etat.causes.has('aucun_materiel')) etat.causes.delete('variete_materiel');
}

/** What the day reads of the available activities: those it allows and the day's part of their score. */
function lignesDuJour(jour: JourDuRun, etat: EtatRun, recentsDuContexte: Set<string>): JourDeLaTable {
  const { prefs } = etat;
  return jourDeLaTable(etat.table, {
    meteo: jour.meteo,
    contexte: jour.contexte,
    prefs,
    dateDuJour: jour.iso,
    semaine: jour.semaine,
    scoring: {
      themesRecents: derniers(etat.themesParJour, prefs.delaiThemeJours),
      exclureCategoriesRecentes: prefs.exclureCategoriesRecentes,
      exterieurSiBeau: prefs.exterieurSiBeau,
      meteoFavorable: jour.meteoFavorable,
      feteActive: jour.feteActive,
    },
    recents: [recentsDuContexte, ...derniers(etat.idsParJour, prefs.delaiMaterielJours)],
  });
}

/**
 * The catalogue by id, for the placed activities only: what the statistics read, the last entry
 * of an id winning as in a map of the whole catalogue.
 */
function catalogueDesPlacees(catalogue: readonly Activite[], jours: readonly JourPlanifie[]): Map<string, Activite> {
  const placees = new Set<string>();
  for (const jour of jours) for (const plage of jour.plages) if (plage.activite) placees.add(plage.activite.activiteId);
  const parId = new Map<string, Activite>();
  for (const activite of catalogue) if (placees.has(activite.id)) parId.set(activite.id, activite);
  return parId;
}

/** Plans `nombreJours` days from `dateDebut`; fails when the number of days is outside 1 to 30. */
export function genererPlanning(demande: DemandePlanning, ctx: ContextePlanning): ResultatPlanning {
  if (!(demande.nombreJours >= 1 && demande.nombreJours <= NOMBRE_JOURS_MAX)) throw new Error(ERREUR_NOMBRE_JOURS);
  const prefs: PlanningPreferences = { ...PREFERENCES_PAR_DEFAUT, ...ctx.preferences, ...demande.preferences };
  const contextes = parDate(demande.contextes, (e) => e.type);
  const previsions = parDate(demande.meteoPrevue, (e) => e.condition);
  const recentsDuContexte = ctx.idsRecemmentUsees ?? new Set<string>();
  const disponibles = ctx.catalogue.filter((activite) => filtresDuRun(activite, ctx));
  const etat: EtatRun = {
    prefs,
    totalPlacees: 0,
    themesParJour: [],
    idsParJour: [],
    semainesSaison: new Set(),
    joursSousMinimum: 0,
    foisAPart: new Map(),
    causes: new Map(),
    bornesAges: bornesAgesCatalogue(ctx.catalogue) ?? undefined,
    avecMateriel: ctx.materielDispo.length > 0,
    disponibles,
    table: tableDuRun(disponibles),
    groupes: new Map(),
    groupesParMoment: new Map(),
    rangs: new Map(demande.enfantsPresents.map((enfant, rang) => [enfant, rang])),
    allergies: exclusionAllergiesDuRun(demande.enfantsPresents),
  };
  const joursPlanifies: JourPlanifie[] = [];
  let joursOuvresSansEnfant = 0;
  let remplies = 0;
  let semaine = '';
  for (let i = 0; i < demande.nombreJours; i++) {
    const date = addDays(demande.dateDebut, i);
    const iso = toIsoDate(date);
    const numero = date.getDay();
    // The days run in order: the week's Monday changes on Mondays only.
    if (i === 0 || numero === 1) semaine = toIsoDate(startOfWeek(date));
    const jourSemaine = JOURS_SEMAINE[numero];
    const presents = demande.enfantsPresents.filter((enfant) => enfant.jours_presence.includes(jourSemaine));
    // A day without forecast is not taken for fine weather: its month says what to expect.
    const meteo = prefs.adaptationMeteo ? (previsions.get(iso) ?? meteoDuMois(iso)) : 'favorable';
    const actif = presents.length > 0 && (prefs.inclureWeekend || (numero !== 0 && numero !== 6));
    const jour: JourDuRun = {
      iso,
      semaine,
      jourSemaine,
      presents,
      actif,
      meteo,
      contexte: contextes.get(iso) ?? 'normal',
      meteoFavorable: prefs.adaptationMeteo && meteo === 'favorable',
      feteActive: actif ? feteDuJour(ctx.feteActive, iso) : null,
      lignes: null,
      themes: [],
      ids: [],
      remplies: 0,
    };
    if (actif) jour.lignes = lignesDuJour(jour, etat, recentsDuContexte);
    else if (presents.length === 0 && (prefs.inclureWeekend || (numero !== 0 && numero !== 6))) joursOuvresSansEnfant += 1;
    const plages = ctx.profilPlages.map((plage) => planifierPlage(plage, jour, etat, ctx));
    if (jour.actif && jour.remplies < prefs.activitesMin) etat.joursSousMinimum += 1;
    remplies += jour.remplies;
    etat.themesParJour.push(jour.themes);
    etat.idsParJour.push(jour.ids);
    joursPlanifies.push({ date: iso, plages });
  }
  const statistiques = computeStatistiques(joursPlanifies, catalogueDesPlacees(ctx.catalogue, joursPlanifies));
  // Nobody on any working day of the run is the one cause worth naming.
  // An empty or small library is said whenever children were planned, not only when a slot stays empty.
  if (etat.groupes.size > 0 && !etat.avecMateriel) noterCause(etat, ['aucun_materiel']);
  causesDeVariete(etat, ctx.catalogue);
  if (etat.groupes.size > 0 && etat.avecMateriel && ctx.materielDispo.length < BIBLIOTHEQUE_PETITE && !etat.causes.has('variete_materiel')) {
    noterCause(etat, ['materiel_limite', { count: ctx.materielDispo.length }]);
  }
  if (joursOuvresSansEnfant > 0 && remplies === 0 && etat.joursSousMinimum === 0) {
    etat.causes = new Map([['aucun_enfant_present', undefined]]);
  }
  const alertes = alertesPlanning(joursPlanifies, statistiques, demande.nombreJours, etat.joursSousMinimum, prefs.activitesMin, etat.causes);
  return { joursPlanifies, statistiques, alertes };
}

/** Another activity for a slot of the day shown, never the one it holds now nor one of `idsExclus`. */
export function autreIdee(plage: Pick<Plage, 'heure_debut' | 'heure_fin'> & Partial<Pick<Plage, 'type'>>, activiteActuelleId: string, catalogue: Activite[], ctx: ContexteChoix): ChoixActivite | null {
  const autres = catalogue.filter((activite) => activite.id !== activiteActuelleId);
  return choisirActivite(plage, autres, { ...ctx, prefs: { ...ctx.prefs, varieteParJour: 'moyenne' } });
}

/** Why a run is not even started: a run that could only store empty days stores nothing. */
export type RefusGeneration = 'aucune_plage_activite' | 'aucun_enfant' | 'aucun_enfant_present';

/**
 * The reason to refuse the run, or null: the day profile has no slot the planner may fill (of
 * an activity kind and not protected), no child is registered, or none is expected on any
 * working day of the period.
 */
export function refusGeneration(demande: DemandePlanning, ctx: Pick<ContextePlanning, 'profilPlages' | 'preferences'>): RefusGeneration | null {
  if (!ctx.profilPlages.some((plage) => estPlageActivite(plage.type) && !plage.est_protegee)) return 'aucune_plage_activite';
  if (demande.enfantsPresents.length === 0) return 'aucun_enfant';
  const weekend = { ...PREFERENCES_PAR_DEFAUT, ...ctx.preferences, ...demande.preferences }.inclureWeekend;
  for (let i = 0; i < demande.nombreJours; i++) {
    const numero = addDays(demande.dateDebut, i).getDay();
    if (!weekend && (numero === 0 || numero === 6)) continue;
    if (demande.enfantsPresents.some((enfant) => enfant.jours_presence.includes(JOURS_SEMAINE[numero]))) return null;
  }
  return 'aucun_enfant_present';
}

/** A run, unless it is refused: only a run that went ahead has days to store. */
export function genererOuRefuser(demande: DemandePlanning, ctx: ContextePlanning): { refus: RefusGeneration } | { resultat: ResultatPlanning } {
  const refus = refusGeneration(demande, ctx);
  return refus ? { refus } : { resultat: genererPlanning(demande, ctx) };
}
