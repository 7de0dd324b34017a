// The today screen's state and actions: the day's plan read or built when the screen opens, the
// weather, another idea with its undo, and the next day's plan. One store for the interface; each
// opening of the screen starts a new visit, and an answer that belongs to an earlier visit or to
// an earlier read of the same visit is dropped.
import { create } from 'zustand';
import { translate } from '../app/i18n';
import { listMateriel } from '../material';
import {
  METEO_INDISPONIBLE,
  conditionMeteoPlanning,
  getMeteo,
  loadLatestDayPlanning,
  savePlanningResult,
  type AlertePlanning,
  type EnfantPlanning,
  type FeteActive,
  type MeteoActuelle,
  type MeteoBundle,
  type PlagePlanifiee,
  type RefusGeneration,
  type TypeJournee,
} from '../planning';
import { toIsoDate } from '../app/dates';
import { lireDonneesDemarrage, startWorkAfterShown, type DonneesDemarrage, type EnfantDuJour } from './demarrage';
import { jourSemaineDe } from './journee';
import { construireContexteJour, genererUnJour, plageAvecAutreIdee, refusDuJour, remplacerPlage, resultatDuJour } from './planJour';
import { SlotUndoRegistry } from './slotUndo';

export type EtatPageAujourdhui =
  | { kind: 'loading' }
  | { kind: 'no-children' }
  | { kind: 'no-planning'; profilId: number }
  | { kind: 'generating' }
  | { kind: 'ready'; profilId: number; plages: PlagePlanifiee[]; mood: TypeJournee }
  | { kind: 'error'; message: string };

/** A day as shown, as it is stored again after a change. */
export interface JourAffiche {
  profilId: number;
  plages: PlagePlanifiee[];
  mood: TypeJournee;
}

/**
 * What building today's plan came to: built and shown with its alerts; refused, or built without
 * a single activity over a planned day, and then the day shown stays as it was.
 */
export type IssueJournee =
  | { kind: 'fait'; alertes: AlertePlanning[] }
  | { kind: 'refus'; refus: RefusGeneration }
  | { kind: 'garde'; alertes: AlertePlanning[] };

/** Stores a changed day and tells whether it was kept; the page reports a failure its own way. */
export type EnregistrerJour = (jour: JourAffiche) => Promise<{ ok: boolean }>;

export interface AujourdhuiState {
  /** "Today" is taken once per visit: a screen left open past midnight keeps its day. */
  aujourdhui: Date;
  etat: EtatPageAujourdhui;
  donnees: DonneesDemarrage | null;
  meteo: MeteoActuelle;
  bundle: MeteoBundle | null;
  /** The slots whose last change can still be undone. */
  annulables: ReadonlySet<number>;
}

export interface AujourdhuiActions {
  /** Starts a visit: a new "today", nothing of the last visit kept, then the start-up. */
  ouvrir(): Promise<void>;
  /** Ends the visit: answers still on their way are dropped, undo offers go. */
  fermer(): void;
  /** Reads what the screen shows; a failure shows as the error view, never as a rejection. */
  demarrer(): Promise<void>;
  /** The season's festivals as the engine takes them; read at each plan, so no redraw. */
  suivreFetes(fetes: FeteActive): void;
  /** Builds, stores and shows a new plan of today; null when it failed (the error view shows). */
  genererJournee(mood: TypeJournee, profilId: number): Promise<IssueJournee | null>;
  /** The shown day built again with its mood; as `genererJournee`, null when nothing was built. */
  regenererJournee(): Promise<IssueJournee | null>;
  /**
   * Another activity for the slot, shown at once, then stored through `enregistrer` and offered
   * for undo. "aucune" when nothing else fits; fails when the engine's context cannot be read.
   */
  proposerAutreIdee(plageId: number, enregistrer: EnregistrerJour): Promise<'aucune' | undefined>;
  /** The slot as it was before its last change, shown then stored; true when it was stored. */
  annulerChangement(plageId: number, enregistrer: EnregistrerJour): Promise<boolean>;
  /** Stores the shown day as a new generation; fails with the database's error. */
  enregistrerJour(jour: JourAffiche): Promise<void>;
  /** Plans and stores another day for the next-day section, unless refused; fails with its error. */
  composerJour(date: Date, enfants: EnfantPlanning[], profilId: number): Promise<PlagePlanifiee[] | { refus: RefusGeneration }>;
  /** Reads the material again after a change made from a card; fails with its error. */
  rechargerMateriel(): Promise<void>;
}

const aDesActivites = (etat: EtatPageAujourdhui) => etat.kind === 'ready' && etat.plages.some((p) => p.activite);

const texteErreur = (erreur: unknown) => (erreur instanceof Error ? erreur.message : String(erreur));

/** The children expected on the visit's day. */
export function presentsDuJour(donnees: DonneesDemarrage | null, aujourdhui: Date): EnfantDuJour[] {
  const jour = jourSemaineDe(aujourdhui);
  return donnees ? donnees.enfants.filter((e) => e.jours_presence.includes(jour)) : [];
}

const depart = (): AujourdhuiState => ({
  aujourdhui: new Date(),
  etat: { kind: 'loading' },
  donnees: null,
  meteo: METEO_INDISPONIBLE,
  bundle: null,
  annulables: new Set(),
});

export const useAujourdhuiStore = create<AujourdhuiState & AujourdhuiActions>()((set, get) => {
  // Each visit and each start-up read takes a number; an answer counts only while its number is the newest.
  let visite = 0;
  let lecture = 0;
  let fetes: FeteActive;
  const undo = new SlotUndoRegistry(() => set({ annulables: new Set(undo.undoableIds()) }));
  // The ideas "autre idée" offered for each slot of the day, the day's own activity among them,
  // kept across visits of the same day so that a press never brings back what was turned down.
  let jourDesIdees = '';
  const idees = new Map<number, Set<string>>();
  const ideesOffertes = (jour: string, plageId: number): Set<string> => {
    if (jour !== jourDesIdees) {
      jourDesIdees = jour;
      idees.clear();
    }
    let offertes = idees.get(plageId);
    if (!offertes) idees.set(plageId, (offertes = new Set()));
    return offertes;
  };

  const ecran = (d: DonneesDemarrage) => ({ catalogue: d.catalogue, materiels: d.materiels, feteActive: fetes });
  const presents = (d: DonneesDemarrage) => presentsDuJour(d, get().aujourdhui);

  /** True while the visit under way when it was called is still the screen's. */
  const visiteCourante = () => {
    const mienne = visite;
    return () => mienne === visite;
  };

  function lireMeteo(d: DonneesDemarrage, mienne: number): void {
    getMeteo(d.adresse).then(
      (r) => {
        if (!r.ok || mienne !== lecture) return;
        set({ meteo: r.bundle.today, bundle: r.bundle });
      },
      // The weather chip already says "unavailable": the failure needs no other word.
      (erreur: unknown) => console.warn('[AujourdhuiPage] weather failed:', erreur),
    );
  }

  return {
    ...depart(),

    ouvrir() {
      visite++;
      undo.resetAll();
      set(depart());
      return get().demarrer();
    },

    fermer() {
      visite++;
      lecture++;
      undo.resetAll();
      // The next visit opens on its loading view, not on this visit's day.
      set(depart());
    },

    async demarrer() {
      const mienne = ++lecture;
      const encore = () => mienne === lecture;
      set({ etat: { kind: 'loading' } });
      try {
        const d = await lireDonneesDemarrage();
        if (!encore()) return;
        set({ donnees: d });
        lireMeteo(d, mienne);
        if (presents(d).length === 0) return set({ etat: { kind: 'no-children' } });
        if (d.profilId === null) return set({ etat: { kind: 'error', message: translate('aujourdhui.page.error.no_profil') } });
        const profilId = d.profilId;
        const stocke = await loadLatestDayPlanning(toIsoDate(get().aujourdhui));
        if (!encore()) return;
        set({
          etat: stocke ? { kind: 'ready', profilId, plages: stocke.jour.plages, mood: 'normal' } : { kind: 'no-planning', profilId },
        });
      } catch (erreur) {
        console.error('[AujourdhuiPage] bootstrap failed:', erreur);
        if (encore()) set({ etat: { kind: 'error', message: texteErreur(erreur) } });
      } finally {
        if (encore()) startWorkAfterShown();
      }
    },

    suivreFetes(f) {
      fetes = f;
    },

    async genererJournee(mood, profilId) {
      const d = get().donnees;
      if (!d) return null;
      const courante = visiteCourante();
      const { aujourdhui } = get();
      const avant = get().etat;
      // What was shown comes back when nothing new is stored.
      const garder = () => courante() && set({ etat: avant });
      set({ etat: { kind: 'generating' } });
      try {
        const ctx = await construireContexteJour(profilId, aujourdhui, ecran(d));
        const refus = refusDuJour(ctx, aujourdhui, presents(d));
        if (refus) {
          garder();
          return { kind: 'refus', refus };
        }
        const meteoPlanning = conditionMeteoPlanning(get().meteo.condition);
        const resultat = genererUnJour(ctx, aujourdhui, presents(d), mood, meteoPlanning);
        const plages = resultat.joursPlanifies[0]?.plages ?? [];
        // A planned day is never traded for one without any activity: the alerts say why none fit.
        if (aDesActivites(avant) && !plages.some((p) => p.activite)) {
          garder();
          return { kind: 'garde', alertes: resultat.alertes };
        }
        await savePlanningResult(profilId, resultat, { mood });
        // Stored even when the screen went: the next visit shows it.
        if (!courante()) return { kind: 'fait', alertes: [] };
        set({ etat: { kind: 'ready', profilId, plages, mood } });
        undo.resetAll();
        return { kind: 'fait', alertes: resultat.alertes };
      } catch (erreur) {
        console.error('[AujourdhuiPage] generate failed:', erreur);
        if (courante()) set({ etat: { kind: 'error', message: texteErreur(erreur) } });
        return null;
      }
    },

    async regenererJournee() {
      const e = get().etat;
      if (e.kind !== 'ready') return null;
      return get().genererJournee(e.mood, e.profilId);
    },

    async proposerAutreIdee(plageId, enregistrer) {
      const d = get().donnees;
      const debut = get().etat;
      if (!d || debut.kind !== 'ready') return undefined;
      const courante = visiteCourante();
      const { aujourdhui } = get();
      const ctx = await construireContexteJour(debut.profilId, aujourdhui, ecran(d));
      // The list as it is now, after whatever else changed while the context was read.
      const e = get().etat;
      if (e.kind !== 'ready' || !courante()) return undefined;
      const demande = {
        plages: e.plages,
        plageId,
        presents: presents(d),
        materiels: d.materiels,
        mood: e.mood,
        condition: get().meteo.condition,
        date: aujourdhui,
      };
      const offertes = ideesOffertes(toIsoDate(aujourdhui), plageId);
      let nouvelle = plageAvecAutreIdee(ctx, { ...demande, dejaProposees: offertes });
      // Every fitting idea was offered: the round starts again.
      if (nouvelle === 'aucune' && offertes.size > 0) {
        offertes.clear();
        nouvelle = plageAvecAutreIdee(ctx, demande);
      }
      if (nouvelle === null) return undefined;
      if (nouvelle === 'aucune') return 'aucune';
      const actuelle = e.plages.find((p) => p.plageHoraireId === plageId)?.activite?.activiteId;
      if (actuelle) offertes.add(actuelle);
      if (nouvelle.activite) offertes.add(nouvelle.activite.activiteId);
      const ancienne = structuredClone(e.plages.find((p) => p.plageHoraireId === plageId)) as PlagePlanifiee;
      const plages = remplacerPlage(e.plages, nouvelle);
      set({ etat: { ...e, plages } });
      await enregistrer({ profilId: e.profilId, plages, mood: e.mood });
      if (courante()) undo.registerUndo(plageId, ancienne);
      return undefined;
    },

    async annulerChangement(plageId, enregistrer) {
      const e = get().etat;
      if (e.kind !== 'ready') return false;
      const precedente = undo.consumeUndo(plageId);
      if (!precedente) return false;
      const plages = remplacerPlage(e.plages, precedente);
      set({ etat: { ...e, plages } });
      return (await enregistrer({ profilId: e.profilId, plages, mood: e.mood })).ok;
    },

    async enregistrerJour({ profilId, plages, mood }) {
      const { aujourdhui, donnees } = get();
      await savePlanningResult(profilId, resultatDuJour(toIsoDate(aujourdhui), plages, donnees?.catalogue ?? []), { mood });
    },

    async composerJour(date, enfants, profilId) {
      const d = get().donnees;
      if (!d) return [];
      const ctx = await construireContexteJour(profilId, date, ecran(d));
      // Refused as the planning page refuses: nothing stored, the day stays as it was.
      const refus = refusDuJour(ctx, date, enfants);
      if (refus) return { refus };
      const prevision = get().bundle?.daily.find((j) => j.dateIso === toIsoDate(date));
      const resultat = genererUnJour(ctx, date, enfants, 'normal', prevision && conditionMeteoPlanning(prevision.condition));
      await savePlanningResult(profilId, resultat, { mood: 'normal' });
      return resultat.joursPlanifies[0]?.plages ?? [];
    },

    async rechargerMateriel() {
      const courante = visiteCourante();
      const materiels = await listMateriel();
      const d = get().donnees;
      if (d && courante()) set({ donnees: { ...d, materiels } });
    },
  };
});
