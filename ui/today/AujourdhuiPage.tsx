// The today screen: the childminder's day slot by slot, with its mood, another idea and undo,
// the children's ratings, the daily reports and the next day's material.
import { CalendarDays, Coffee, FileText, HeartPulse, Printer, RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useMemo, useReducer, useRef, useState, type ReactNode } from 'react';
import { Link } from 'react-router';
import { useTranslation } from '../app/i18n';
import { BigButton, Button, ConfirmDialog, Spinner, buttonClasses, toast, useAction } from '../app/kit';
import { useSaison } from '../catalogue/saison';
import { listMateriel } from '../material';
import {
  METEO_INDISPONIBLE,
  catalogueParId,
  conditionMeteoPlanning,
  getMeteo,
  loadLatestDayPlanning,
  plagesEnLangue,
  savePlanningResult,
  showPlanningAlerts,
  texteNonAdaptes,
  type EnfantPlanning,
  type MeteoActuelle,
  type MeteoBundle,
  type PlagePlanifiee,
  type TypeJournee,
} from '../planning';
import { toIsoDate } from '../app/dates';
import { ActiviteDetailModal } from './ActiviteDetailModal';
import { CartePlage } from './CartePlage';
import { CompteRenduOuvert, type OuvertureCompteRendu } from './CompteRenduOuverture';
import { lireDonneesDemarrage, type DonneesDemarrage, type EnfantDuJour } from './demarrage';
import { EnTeteJournee } from './EnTeteJournee';
import { jourSemaineDe, prochainJourDePresence } from './journee';
import { NotationsPlage } from './NotationsPlage';
import { construireContexteJour, genererUnJour, plageAvecAutreIdee, remplacerPlage, resultatDuJour } from './planJour';
import { GrilleMaterielImpression, PreparerDemain } from './PreparerDemain';
import type { Rating } from './ratingRepo';
import { SelecteurHumeur } from './SelecteurHumeur';
import { SlotUndoRegistry } from './slotUndo';
import { cleNotation, useTodayRatings } from './useTodayRatings';

export type EtatPageAujourdhui =
  | { kind: 'loading' }
  | { kind: 'no-children' }
  | { kind: 'no-planning'; profilId: number }
  | { kind: 'generating' }
  | { kind: 'ready'; profilId: number; plages: PlagePlanifiee[]; mood: TypeJournee }
  | { kind: 'error'; message: string };

const texteErreur = (erreur: unknown) => (erreur instanceof Error ? erreur.message : String(erreur));

function CarteVide({ icone, children }: { icone: ReactNode; children: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-4 rounded-2xl border-2 border-dashed bg-card p-10 text-center">
      {icone}
      {children}
    </div>
  );
}

function Chargement() {
  const { t } = useTranslation();
  return (
    <div className="flex items-center justify-center gap-3 rounded-2xl border bg-card p-10 text-muted-foreground" role="status">
      <Spinner size="lg" />
      {t('aujourdhui.empty.loading')}
    </div>
  );
}

function SectionCompteRendu({ presents, onOuvrir }: { presents: readonly EnfantDuJour[]; onOuvrir: (e: EnfantDuJour) => void }) {
  const { t } = useTranslation();
  return (
    <section className="no-print space-y-3 rounded-2xl border bg-card p-5">
      <h2 className="flex items-center gap-2 text-lg font-bold">
        <FileText className="size-5 text-primary" aria-hidden />
        {t('aujourdhui.page.compte_rendu_titre')}
      </h2>
      <p className="text-sm text-muted-foreground">{t('aujourdhui.page.compte_rendu_desc')}</p>
      <div className="flex flex-wrap gap-2">
        {presents.map((e) => (
          <Button key={e.id} size="sm" variant="secondary" onClick={() => onOuvrir(e)}>
            {e.prenom}
          </Button>
        ))}
      </div>
    </section>
  );
}

/** The ratings of one slot by child id. */
function ratingsDeLaPlage(plageId: number, enfantIds: readonly number[], tous: ReadonlyMap<string, Rating>): Map<number, Rating> {
  return new Map(enfantIds.flatMap((id) => {
    const r = tous.get(cleNotation(plageId, id));
    return r ? [[id, r] as const] : [];
  }));
}

export function AujourdhuiPage() {
  const { t } = useTranslation();
  const saison = useSaison();
  const saisonRef = useRef(saison);
  saisonRef.current = saison;
  // "Today" is taken once: a screen left open past midnight keeps the day it was opened for.
  const [aujourdhui] = useState(() => new Date());
  const dateIso = toIsoDate(aujourdhui);
  const jourCle = jourSemaineDe(aujourdhui);

  const [etat, setEtatAffiche] = useState<EtatPageAujourdhui>({ kind: 'loading' });
  const etatRef = useRef(etat);
  const setEtat = useCallback((suivant: EtatPageAujourdhui) => {
    etatRef.current = suivant;
    setEtatAffiche(suivant);
  }, []);
  const [donnees, setDonnees] = useState<DonneesDemarrage | null>(null);
  const donneesRef = useRef<DonneesDemarrage | null>(null);
  const [meteo, setMeteo] = useState<MeteoActuelle>(METEO_INDISPONIBLE);
  const [bundle, setBundle] = useState<MeteoBundle | null>(null);
  const meteoRef = useRef<{ today: MeteoActuelle; bundle: MeteoBundle | null }>({ today: METEO_INDISPONIBLE, bundle: null });
  const [, redessiner] = useReducer((n: number) => n + 1, 0);
  const [undo] = useState(() => new SlotUndoRegistry(redessiner));
  const [plageOuverte, setPlageOuverte] = useState<number | null>(null);
  const [confirmRegen, setConfirmRegen] = useState(false);
  const [compteRendu, setCompteRendu] = useState<OuvertureCompteRendu | null>(null);
  const ratings = useTodayRatings(dateIso);
  const reloadRatings = ratings.reload;
  const monte = useRef(true);

  useEffect(() => {
    monte.current = true;
    return () => {
      monte.current = false;
      undo.resetAll();
    };
  }, [undo]);

  const presentsDe = useCallback(
    (d: DonneesDemarrage | null) => (d ? d.enfants.filter((e) => e.jours_presence.includes(jourCle)) : []),
    [jourCle],
  );

  const demarrer = useCallback(async () => {
    setEtat({ kind: 'loading' });
    try {
      const d = await lireDonneesDemarrage();
      if (!monte.current) return;
      donneesRef.current = d;
      setDonnees(d);
      getMeteo(d.adresse).then(
        (r) => {
          if (!r.ok || !monte.current) return;
          meteoRef.current = { today: r.bundle.today, bundle: r.bundle };
          setMeteo(r.bundle.today);
          setBundle(r.bundle);
        },
        (erreur: unknown) => console.warn('[AujourdhuiPage] weather failed:', erreur),
      );
      void reloadRatings();
      if (presentsDe(d).length === 0) return setEtat({ kind: 'no-children' });
      if (d.profilId === null) return setEtat({ kind: 'error', message: t('aujourdhui.page.error.no_profil') });
      const stocke = await loadLatestDayPlanning(dateIso);
      if (!monte.current) return;
      setEtat(
        stocke
          ? { kind: 'ready', profilId: d.profilId, plages: stocke.jour.plages, mood: 'normal' }
          : { kind: 'no-planning', profilId: d.profilId },
      );
    } catch (erreur) {
      console.error('[AujourdhuiPage] bootstrap failed:', erreur);
      if (monte.current) setEtat({ kind: 'error', message: texteErreur(erreur) });
    }
  }, [dateIso, presentsDe, reloadRatings, setEtat, t]);

  useEffect(() => {
    void demarrer();
    // The start-up runs when the screen opens; retry runs it again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const ecran = (d: DonneesDemarrage) => ({ catalogue: d.catalogue, materiels: d.materiels, feteActive: saisonRef.current.resolveurFete });

  /** Builds, stores and shows a new plan of today; false when it failed (the error view shows). */
  const genererJournee = async (mood: TypeJournee, profilId: number): Promise<boolean> => {
    const d = donneesRef.current;
    if (!d) return false;
    setEtat({ kind: 'generating' });
    try {
      const ctx = await construireContexteJour(profilId, aujourdhui, ecran(d));
      // A profile without any slot would store the day as a day off: nothing is stored, and the
      // screen says where to add slots.
      if (ctx.profilPlages.length === 0) {
        if (monte.current) setEtat({ kind: 'error', message: t('planning.refus.aucune_plage_activite') });
        return false;
      }
      const meteoPlanning = conditionMeteoPlanning(meteoRef.current.today.condition);
      const resultat = genererUnJour(ctx, aujourdhui, presentsDe(d), mood, meteoPlanning);
      await savePlanningResult(profilId, resultat, { mood });
      if (!monte.current) return true;
      setEtat({ kind: 'ready', profilId, plages: resultat.joursPlanifies[0]?.plages ?? [], mood });
      undo.resetAll();
      showPlanningAlerts(resultat.alertes, t);
      return true;
    } catch (erreur) {
      console.error('[AujourdhuiPage] generate failed:', erreur);
      if (monte.current) setEtat({ kind: 'error', message: texteErreur(erreur) });
      return false;
    }
  };

  const regenererJournee = async () => {
    setConfirmRegen(false);
    const e = etatRef.current;
    if (e.kind !== 'ready') return;
    if (await genererJournee(e.mood, e.profilId)) toast.success(t('aujourdhui.page.toast.journee_regeneree'));
  };

  // Stores the shown day as a new generation; a failure keeps the screen as it is and says the change is not kept.
  const enregistrerJour = async (profilId: number, plages: PlagePlanifiee[], mood: TypeJournee) => {
    const d = donneesRef.current;
    await savePlanningResult(profilId, resultatDuJour(dateIso, plages, d?.catalogue ?? []), { mood });
  };
  // One save each for a new idea and for its undo, so the console tells which change was not kept.
  const nonEnregistre = { errorKey: 'aujourdhui.page.toast.swap_non_enregistre', errorKind: 'warning' } as const;
  const [enregistrerAutreIdee] = useAction({ tag: 'AujourdhuiPage swap persist', ...nonEnregistre }, enregistrerJour);
  const [enregistrerAnnulation] = useAction({ tag: 'AujourdhuiPage undo persist', ...nonEnregistre }, enregistrerJour);

  const [proposerAutreIdee] = useAction(
    { tag: 'AujourdhuiPage another idea', errorKey: 'aujourdhui.page.toast.autre_idee_error' },
    async (plageId: number) => {
      const d = donneesRef.current;
      const debut = etatRef.current;
      if (!d || debut.kind !== 'ready') return;
      const ctx = await construireContexteJour(debut.profilId, aujourdhui, ecran(d));
      // The list as it is now, after whatever else changed while the context was read.
      const e = etatRef.current;
      if (e.kind !== 'ready' || !monte.current) return;
      const nouvelle = plageAvecAutreIdee(ctx, {
        plages: e.plages,
        plageId,
        presents: presentsDe(d),
        materiels: d.materiels,
        mood: e.mood,
        condition: meteoRef.current.today.condition,
        date: aujourdhui,
      });
      if (nouvelle === null) return;
      if (nouvelle === 'aucune') {
        toast.info(t('aujourdhui.page.toast.aucune_alternative'));
        return;
      }
      const ancienne = structuredClone(e.plages.find((p) => p.plageHoraireId === plageId)) as PlagePlanifiee;
      const plages = remplacerPlage(e.plages, nouvelle);
      setEtat({ ...e, plages });
      await enregistrerAutreIdee(e.profilId, plages, e.mood);
      undo.registerUndo(plageId, ancienne);
    },
  );

  const annulerChangement = async (plageId: number) => {
    const e = etatRef.current;
    if (e.kind !== 'ready') return;
    const precedente = undo.consumeUndo(plageId);
    if (!precedente) return;
    const plages = remplacerPlage(e.plages, precedente);
    setEtat({ ...e, plages });
    if ((await enregistrerAnnulation(e.profilId, plages, e.mood)).ok) toast.success(t('aujourdhui.page.toast.changement_annule'));
  };

  /** Plans another day for the next-day section; errors go to the caller. */
  const composerJour = async (date: Date, enfants: EnfantPlanning[], profilId: number): Promise<PlagePlanifiee[]> => {
    const d = donneesRef.current;
    if (!d) return [];
    const ctx = await construireContexteJour(profilId, date, ecran(d));
    // Nothing to plan in a profile without slots; storing it would make the day a day off.
    if (ctx.profilPlages.length === 0) return [];
    const prevision = meteoRef.current.bundle?.daily.find((j) => j.dateIso === toIsoDate(date));
    const resultat = genererUnJour(ctx, date, enfants, 'normal', prevision && conditionMeteoPlanning(prevision.condition));
    await savePlanningResult(profilId, resultat, { mood: 'normal' });
    return resultat.joursPlanifies[0]?.plages ?? [];
  };

  const recharger = async () => {
    const d = donneesRef.current;
    if (!d) return;
    try {
      const materiels = await listMateriel();
      donneesRef.current = { ...d, materiels };
      setDonnees(donneesRef.current);
    } catch (erreur) {
      console.error('[AujourdhuiPage] material reload failed:', erreur);
    }
  };

  const presents = useMemo(() => presentsDe(donnees), [donnees, presentsDe]);
  const presentsParId = useMemo(() => new Map(presents.map((e) => [e.id, e])), [presents]);
  const horsAgeDe = (plage: PlagePlanifiee, concernes: EnfantPlanning[]) => {
    const fiche = plage.activite && donnees?.catalogue.find((a) => a.id === plage.activite?.activiteId);
    return fiche ? texteNonAdaptes(fiche, concernes, t) : null;
  };
  const prochain = useMemo(() => (donnees ? prochainJourDePresence(aujourdhui, donnees.enfants) : null), [donnees, aujourdhui]);
  const activitesParId = useMemo(() => catalogueParId(donnees?.catalogue ?? []), [donnees]);
  // The day as shown: built-in activities in the language of the moment. What is stored stays as stored.
  const plagesVues = useMemo(
    () => (etat.kind === 'ready' ? plagesEnLangue(etat.plages, activitesParId) : []),
    [etat, activitesParId],
  );

  const entete = (n: number) => (
    <EnTeteJournee
      prenom={donnees?.prenom ?? ''}
      aujourdhui={aujourdhui}
      meteo={meteo}
      lieuMeteo={bundle?.resolvedLabel ?? null}
      nombreEnfants={n}
      saison={saison}
    />
  );
  const preparer = donnees && (
    <PreparerDemain
      next={prochain}
      enfants={donnees.enfants}
      profilId={donnees.profilId}
      materielDispo={donnees.materiels}
      mappingMateriel={donnees.mapping}
      onGenerate={composerJour}
    />
  );

  if (etat.kind === 'loading' || etat.kind === 'generating') return <Chargement />;
  if (etat.kind === 'error') {
    return (
      <CarteVide icone={<HeartPulse className="size-10 text-destructive" aria-hidden />}>
        <p className="max-w-xl">{t('aujourdhui.empty.error.body')}</p>
        {etat.message && <p className="text-sm text-muted-foreground">({etat.message})</p>}
        <Button onClick={() => void demarrer()}>{t('aujourdhui.empty.error.retry')}</Button>
      </CarteVide>
    );
  }
  if (etat.kind === 'no-children') {
    return (
      <div className="space-y-6">
        {entete(0)}
        <CarteVide icone={<Coffee className="size-10 text-primary" aria-hidden />}>
          <p className="max-w-xl">{t('aujourdhui.empty.no-child.body')}</p>
        </CarteVide>
        {preparer}
      </div>
    );
  }
  if (etat.kind === 'no-planning') {
    return (
      <div className="space-y-6">
        {entete(presents.length)}
        <CarteVide icone={<CalendarDays className="size-10 text-primary" aria-hidden />}>
          <p className="max-w-xl">{t('aujourdhui.empty.first-run.body')}</p>
          <BigButton onClick={() => void genererJournee('normal', etat.profilId)}>{t('aujourdhui.empty.first-run.cta')}</BigButton>
        </CarteVide>
      </div>
    );
  }

  const d = donnees as DonneesDemarrage;
  const plageSheet = plagesVues.find((p) => p.plageHoraireId === plageOuverte);
  const choixSheet = plageSheet?.activite ?? null;
  const feteActive = saison.theme?.id ?? null;
  return (
    <div className="space-y-6">
      {entete(presents.length)}
      <SelecteurHumeur mood={etat.mood} onChange={(mood) => void genererJournee(mood, etat.profilId)} />
      <div className="space-y-3">
        {plagesVues.map((plage) => {
          const concernes = (plage.activite?.enfantsConcernes ?? []).flatMap((id) => presentsParId.get(id) ?? []);
          const activite = plage.activite;
          return (
            <div key={plage.plageHoraireId} className="printable-card rounded-2xl">
              <CartePlage
                plage={plage}
                enfantsParId={presentsParId}
                canUndo={undo.canUndo(plage.plageHoraireId)}
                materielDispo={d.materiels}
                mappingMateriel={d.mapping}
                onMaterielChanged={recharger}
                onOpenDetails={() => setPlageOuverte(plage.plageHoraireId)}
                onAutreIdee={() => void proposerAutreIdee(plage.plageHoraireId)}
                onUndo={() => void annulerChangement(plage.plageHoraireId)}
                feteActive={feteActive}
                horsAge={horsAgeDe(plage, concernes)}
                ratingSlot={
                  activite && concernes.length > 0 ? (
                    <NotationsPlage
                      enfants={concernes.map((e) => ({ id: e.id, prenom: e.prenom, joursPresence: e.jours_presence }))}
                      jourSemaineFr={jourCle}
                      ratingsByEnfantId={ratingsDeLaPlage(plage.plageHoraireId, activite.enfantsConcernes, ratings.ratingsByPlageEnfant)}
                      onRatingChange={(c) => void ratings.handleRatingChange(plage.plageHoraireId, activite.activiteId, c)}
                      onNoteChange={(c) => ratings.handleNoteChange(plage.plageHoraireId, activite.activiteId, c)}
                    />
                  ) : undefined
                }
              />
            </div>
          );
        })}
      </div>
      <GrilleMaterielImpression plages={plagesVues} materiels={d.materiels} mapping={d.mapping} />
      <SectionCompteRendu
        presents={presents}
        onOuvrir={(e) =>
          setCompteRendu({
            enfantId: e.id,
            enfantPrenom: e.prenom,
            amPrenom: d.prenom,
            dateIso,
            plages: plagesVues,
            ratingsByPlageEnfant: ratings.ratingsByPlageEnfant,
          })
        }
      />
      {preparer}
      <footer className="no-print flex flex-wrap items-center justify-between gap-3 border-t pt-4">
        <Link to="/planning" className={buttonClasses('ghost', 'sm')}>
          {t('aujourdhui.page.voir_semaine')}
        </Link>
        <div className="flex flex-wrap gap-3">
          <Button variant="ghost" icon={<RefreshCw className="size-4" aria-hidden />} onClick={() => setConfirmRegen(true)}>
            {t('aujourdhui.page.regenerer_btn')}
          </Button>
          <Button icon={<Printer className="size-4" aria-hidden />} onClick={() => window.print()}>
            {t('aujourdhui.page.imprimer_btn')}
          </Button>
        </div>
      </footer>
      <ConfirmDialog
        open={confirmRegen}
        onOpenChange={setConfirmRegen}
        title={t('aujourdhui.page.confirm_regen.title')}
        description={t('aujourdhui.page.confirm_regen.description')}
        confirmLabel={t('aujourdhui.page.confirm_regen.confirm')}
        cancelLabel={t('aujourdhui.page.confirm_regen.cancel')}
        tone="danger"
        onConfirm={() => void regenererJournee()}
      />
      <ActiviteDetailModal
        open={choixSheet !== null}
        onOpenChange={(o) => !o && setPlageOuverte(null)}
        choix={choixSheet}
        activiteCatalogue={(choixSheet && d.catalogue.find((a) => a.id === choixSheet.activiteId)) ?? null}
        dateIso={dateIso}
        enfants={presents}
        materielDispo={d.materiels}
        onAutreIdee={() => plageSheet && void proposerAutreIdee(plageSheet.plageHoraireId)}
      />
      <CompteRenduOuvert ouverture={compteRendu} onClose={() => setCompteRendu(null)} />
    </div>
  );
}
