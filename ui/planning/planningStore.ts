// The planning page's state and its actions. Each opening of the page makes its own store, so the
// period starts from today again and nothing of a former visit is shown while the page loads.
// Actions fail by rejecting and answer what they came to; the page turns that into its messages,
// and it reads the plans again after a write (a failed reading is then told apart from the write).
import { createStore } from 'zustand/vanilla';
import { getAiClient } from '../ai';
import { loadActiviteMaterielMapping, loadActivites, seedCatalogue, type Activite } from '../catalogue';
import { listProfilsJournee, type ProfilJournee } from '../day';
import { listMateriel, type Materiel } from '../material';
import { estTravaille, loadProfilComplet, type JoursTravail } from '../profile';
import {
  activitesAPersonnaliser,
  appliquerConsignes,
  contexteDuRun,
  enfantsActifs,
  enfantsDuJour,
  enfantsPourIa,
  enfantsSurJoursTravail,
  estJourTravaille,
  joursFeries,
  periodeARegenerer,
  previsionsDuRun,
  sansJoursFeries,
} from './actionsPlanning';
import { catalogueParId, plansEnLangue } from './activitesEnLangue';
import { JOURS_SEMAINE, addDays, parseIsoDate, toIsoDate } from '../app/dates';
import { genererOuRefuser, type RefusGeneration } from './generateur';
import { getMeteo, type MeteoJour } from './meteo';
import { PlanningPdfExport, joursAImprimer, type ResultatEcriturePdf } from './planningPdf';
import { listLatestPlanning, saveDayPlanning, savePlanningResult, type PlanningDuJour } from './planningRepo';
import type { EnfantPlanning, FeteActive, PlagePlanifiee, ResultatPlanning } from './records';

export interface PlanningState {
  /** True until the page's first load has ended, well or not. */
  chargement: boolean;
  nombreJours: 15 | 30;
  debut: Date;
  /** The start-date field emptied by the user: the period starts today while the field stays blank. */
  debutEfface: boolean;
  profils: ProfilJournee[];
  profilId: number | null;
  plans: PlanningDuJour[];
  catalogue: Activite[];
  materiels: Materiel[];
  mapping: Map<string, number[]>;
  preparateur: string;
  joursTravail: Set<string>;
  meteoParDate: Map<string, MeteoJour>;
  generation: boolean;
  jourOuvert: string | null;
  enfantsJourOuvert: EnfantPlanning[];
  /** Every active child, to name those an activity keeps apart. */
  enfants: EnfantPlanning[];
  sourceCopie: string | null;
  confirmRegen: boolean;
  jourFerie: string | null;
}

/** What a run of the engine came to: nothing to run, refused, or plans stored. */
export type IssueRun =
  | { kind: 'rien' }
  | { kind: 'periode_passee' }
  | { kind: 'jour_non_travaille' }
  | { kind: 'refus'; refus: RefusGeneration }
  | { kind: 'fait'; resultat: ResultatPlanning; avecMeteo: boolean };

export interface PlanningActions {
  /** The page's first load: catalogue, profiles, material and the childminder's profile. */
  charger(): Promise<void>;
  /**
   * Reads the plans of a period (the one shown unless the page names the one it shows); an answer
   * overtaken by a newer reading is dropped.
   */
  rafraichir(periode?: { premier: string; dernier: string }): Promise<void>;
  /** Reads the material again after the day editor changed it. */
  rechargerMateriels(): Promise<void>;
  /** Reads the children of the open day (or the day named); an answer for a day no longer open is dropped. */
  chargerEnfantsDuJour(date?: string | null): Promise<void>;
  choisirNombreJours(n: 15 | 30): void;
  choisirProfil(id: number): void;
  /** A date being typed stands for none until complete: the period stays meanwhile. */
  saisirDebut(texte: string): void;
  /** An emptied field starts the period today, and stays empty for the date typed next. */
  effacerDebut(): void;
  /** Left empty, the field shows the day the period now starts on. */
  quitterDebutVide(): void;
  ouvrirJour(date: string | null): void;
  setSourceCopie(date: string | null): void;
  setConfirmRegen(open: boolean): void;
  setJourFerie(date: string | null): void;
  setGeneration(running: boolean): void;
  /**
   * Plans the period shown from today on, on the days she works; days already past and days she
   * marked off keep what they had.
   */
  genererPeriode(feteActive: FeteActive, maintenant: Date): Promise<IssueRun>;
  /** Plans one day again; a day she does not work, or nobody is expected, keeps what it had. */
  regenererJour(date: string, feteActive: FeteActive): Promise<IssueRun>;
  /** Empties the day asked for as a day off. */
  marquerFerie(): Promise<void>;
  /** Copies the day chosen as source onto `cible`; false when the source has no plan. */
  copierJour(cible: string): Promise<boolean>;
  enregistrerJour(date: string, plages: PlagePlanifiee[]): Promise<void>;
  /** The day's activities with the AI's directions for the children of the day; null when none can have any. */
  personnaliser(date: string, plages: PlagePlanifiee[], langue: string): Promise<PlagePlanifiee[] | null>;
  /** Prints the period; null when no day has anything to print. */
  imprimer(): Promise<ResultatEcriturePdf | null>;
}

function nomPreparateur(prenom: string, nom: string): string {
  return nom.trim() ? `${prenom} ${nom}` : prenom;
}

/** The weekdays she works at least one half of, by the profile's own rule. */
function joursOuvres(jours: JoursTravail): Set<string> {
  return new Set(JOURS_SEMAINE.filter((jour) => estTravaille(jours[jour])));
}

/** The first and last day of the period shown, as stored dates. */
export function bornesPeriode(state: Pick<PlanningState, 'debut' | 'nombreJours'>): { premier: string; dernier: string } {
  return { premier: toIsoDate(state.debut), dernier: toIsoDate(addDays(state.debut, state.nombreJours - 1)) };
}

export function createPlanningStore(aujourdhui: Date = new Date()) {
  return createStore<PlanningState & PlanningActions>()((set, get) => {
    // Each reading of the plans takes a number; only the newest one's answer is kept.
    let lecturePlans = 0;

    const donnees = (feteActive: FeteActive) => ({ catalogue: get().catalogue, mapping: get().mapping, feteActive });

    function chargerMeteo(adresse: Parameters<typeof getMeteo>[0]) {
      getMeteo(adresse).then(
        (r) => r.ok && set({ meteoParDate: new Map(r.bundle.daily.map((j) => [j.dateIso, j])) }),
        // Unreachable forecasts already answer "not ok"; this is an unexpected fault. The page
        // works without the forecast (no icons on the days, and a generation says it ran without).
        (erreur: unknown) => console.warn('[PlanningPage] weather failed:', erreur),
      );
    }

    return {
      chargement: true,
      nombreJours: 15,
      debut: aujourdhui,
      debutEfface: false,
      profils: [],
      profilId: null,
      plans: [],
      catalogue: [],
      materiels: [],
      mapping: new Map(),
      preparateur: '',
      joursTravail: new Set(),
      meteoParDate: new Map(),
      generation: false,
      jourOuvert: null,
      enfantsJourOuvert: [],
      enfants: [],
      sourceCopie: null,
      confirmRegen: false,
      jourFerie: null,

      async charger() {
        try {
          await seedCatalogue();
          const [profils, profil, catalogue, materiels, mapping, enfants] = await Promise.all([
            listProfilsJournee(),
            loadProfilComplet(),
            loadActivites(),
            listMateriel(),
            loadActiviteMaterielMapping(),
            enfantsActifs(),
          ]);
          set({
            profils,
            profilId: (profils.find((p) => p.is_default) ?? profils[0])?.id ?? null,
            catalogue,
            materiels,
            mapping,
            enfants,
            preparateur: nomPreparateur(profil.prenom, profil.nom),
            joursTravail: joursOuvres(profil.jours_travail),
          });
          chargerMeteo(profil.adresse);
        } finally {
          set({ chargement: false });
        }
      },

      async rafraichir(periode = bornesPeriode(get())) {
        const mienne = ++lecturePlans;
        const { premier, dernier } = periode;
        const plans = await listLatestPlanning(premier, dernier);
        if (mienne === lecturePlans) set({ plans });
      },

      async rechargerMateriels() {
        set({ materiels: await listMateriel() });
      },

      async chargerEnfantsDuJour(date = get().jourOuvert) {
        set({ enfantsJourOuvert: [] });
        if (!date) return;
        const enfants = await enfantsDuJour(date);
        if (get().jourOuvert === date) set({ enfantsJourOuvert: enfants });
      },

      choisirNombreJours: (nombreJours) => set({ nombreJours }),
      choisirProfil: (profilId) => set({ profilId }),
      saisirDebut(texte) {
        const date = parseIsoDate(texte);
        if (date) set({ debut: date, debutEfface: false });
      },
      effacerDebut: () => set({ debut: new Date(), debutEfface: true }),
      quitterDebutVide: () => set({ debutEfface: false }),
      ouvrirJour: (jourOuvert) => set({ jourOuvert }),
      setSourceCopie: (sourceCopie) => set({ sourceCopie }),
      setConfirmRegen: (confirmRegen) => set({ confirmRegen }),
      setJourFerie: (jourFerie) => set({ jourFerie }),
      setGeneration: (generation) => set(generation ? { generation } : { generation, confirmRegen: false }),

      async genererPeriode(feteActive, maintenant) {
        const { profilId, debut, nombreJours, meteoParDate, joursTravail } = get();
        if (profilId === null) return { kind: 'rien' };
        const periode = periodeARegenerer(debut, nombreJours, maintenant);
        if (!periode) return { kind: 'periode_passee' };
        const premier = toIsoDate(periode.debut);
        const [ctx, enfants, existants] = await Promise.all([
          contexteDuRun(profilId, premier, donnees(feteActive)),
          enfantsActifs(),
          listLatestPlanning(premier, toIsoDate(addDays(periode.debut, periode.nombreJours - 1))),
        ]);
        set({ enfants });
        const meteoPrevue = previsionsDuRun(periode.debut, periode.nombreJours, meteoParDate);
        const issue = genererOuRefuser(
          {
            dateDebut: periode.debut,
            nombreJours: periode.nombreJours,
            enfantsPresents: enfantsSurJoursTravail(enfants, joursTravail),
            meteoPrevue,
          },
          ctx,
        );
        if ('refus' in issue) return { kind: 'refus', refus: issue.refus };
        const resultat = sansJoursFeries(issue.resultat, joursFeries(existants), ctx.catalogue);
        await savePlanningResult(profilId, resultat, { source: 'planning-page' });
        return { kind: 'fait', resultat, avecMeteo: meteoPrevue.length > 0 };
      },

      async regenererJour(date, feteActive) {
        const { profilId, meteoParDate } = get();
        const jour = parseIsoDate(date);
        if (profilId === null || !jour) return { kind: 'rien' };
        if (!estJourTravaille(date, get().joursTravail)) return { kind: 'jour_non_travaille' };
        const [ctx, enfants] = await Promise.all([contexteDuRun(profilId, date, donnees(feteActive)), enfantsActifs()]);
        set({ enfants });
        const meteoPrevue = previsionsDuRun(jour, 1, meteoParDate);
        const issue = genererOuRefuser(
          {
            dateDebut: jour,
            nombreJours: 1,
            enfantsPresents: enfants,
            contextes: [{ date: jour, type: 'normal' }],
            meteoPrevue,
            preferences: { inclureWeekend: true },
          },
          ctx,
        );
        // Refused, the day is left as it is: regenerating never turns it into a day off.
        if ('refus' in issue) return { kind: 'refus', refus: issue.refus };
        await saveDayPlanning(profilId, date, issue.resultat.joursPlanifies[0]?.plages ?? []);
        return { kind: 'fait', resultat: issue.resultat, avecMeteo: meteoPrevue.length > 0 };
      },

      async marquerFerie() {
        const { profilId, jourFerie } = get();
        if (profilId === null || !jourFerie) return;
        await saveDayPlanning(profilId, jourFerie, []);
      },

      async copierJour(cible) {
        const { profilId, sourceCopie, plans } = get();
        const source = sourceCopie ? plans.find((p) => p.date === sourceCopie) : undefined;
        if (!source) return false;
        if (profilId !== null) await saveDayPlanning(profilId, cible, source.jour.plages);
        return true;
      },

      async enregistrerJour(date, plages) {
        const { profilId } = get();
        if (profilId !== null) await saveDayPlanning(profilId, date, plages);
      },

      async personnaliser(date, plages, langue) {
        const activites = activitesAPersonnaliser(plages, get().catalogue);
        if (activites.length === 0) return null;
        const enfants = enfantsPourIa(await enfantsDuJour(date));
        const reponses = await getAiClient().personalizeDay(activites, enfants, langue);
        return appliquerConsignes(plages, reponses);
      },

      async imprimer() {
        const { plans, catalogue, joursTravail, preparateur, enfants } = get();
        // Titles in the language of the moment; weekends she does not work, left empty, are not printed.
        const aImprimer = joursAImprimer(plansEnLangue(plans, catalogueParId(catalogue)), joursTravail);
        if (aImprimer.length === 0) return null;
        return PlanningPdfExport(aImprimer, preparateur, enfants);
      },
    };
  });
}
