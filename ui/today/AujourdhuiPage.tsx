// The today screen: the childminder's day slot by slot, with its mood, another idea and undo,
// the children's ratings, the daily reports and the next day's material.
import { CalendarDays, Coffee, FileText, HeartPulse, Printer, RefreshCw } from 'lucide-react';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { Link, useNavigate } from 'react-router';
import { useTranslation } from '../app/i18n';
import { BigButton, Button, ConfirmDialog, Spinner, buttonClasses, toast, useAction, useLoad } from '../app/kit';
import { useSaison } from '../catalogue/saison';
import {
  catalogueParId,
  plagesEnLangue,
  showPlanningAlerts,
  texteAPart,
  texteNonAdaptes,
  type EnfantPlanning,
  type PlagePlanifiee,
  type TypeJournee,
} from '../planning';
import { toIsoDate } from '../app/dates';
import { cleNotation, useTodayRatings, type Rating } from '../ratings';
import { CompteRenduOuvert, type OuvertureCompteRendu } from '../reports';
import { ActiviteDetailModal } from './ActiviteDetailModal';
import { presentsDuJour, useAujourdhuiStore, type IssueJournee } from './aujourdhuiStore';
import { CartePlage } from './CartePlage';
import type { DonneesDemarrage, EnfantDuJour } from './demarrage';
import { EnTeteJournee } from './EnTeteJournee';
import { jourSemaineDe, prochainJourDePresence } from './journee';
import { NotationsPlage } from './NotationsPlage';
import { GrilleMaterielImpression, PreparerDemain } from './PreparerDemain';
import { SelecteurHumeur } from './SelecteurHumeur';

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

/** The store's actions; they keep one identity, so the page reads them when it calls them. */
const actions = () => useAujourdhuiStore.getState();

// One save each for a new idea and for its undo, so the console tells which change was not kept.
const NON_ENREGISTRE = { errorKey: 'aujourdhui.page.toast.swap_non_enregistre', errorKind: 'warning' } as const;

export function AujourdhuiPage() {
  const { t } = useTranslation();
  const saison = useSaison();
  actions().suivreFetes(saison.resolveurFete);
  const { aujourdhui, etat, donnees, meteo, bundle, annulables } = useAujourdhuiStore();
  const dateIso = toIsoDate(aujourdhui);
  const jourCle = jourSemaineDe(aujourdhui);
  const [plageOuverte, setPlageOuverte] = useState<number | null>(null);
  const [confirmRegen, setConfirmRegen] = useState(false);
  const [compteRendu, setCompteRendu] = useState<OuvertureCompteRendu | null>(null);
  const ratings = useTodayRatings(dateIso);

  // A failed start-up shows the error view with its retry; the store never rejects it.
  useLoad(() => actions().ouvrir(), [], { tag: 'AujourdhuiPage bootstrap', errorKey: 'aujourdhui.empty.error.body' });
  useEffect(() => () => actions().fermer(), []);
  const redemarrer = () => {
    void actions().demarrer();
    void ratings.reload();
  };

  const navigate = useNavigate();
  const versMateriel = () => void navigate('/materiel');
  /** What a generation came to, told; true when a new day is shown. */
  const annoncer = (issue: IssueJournee | null) => {
    if (issue?.kind === 'refus') toast.info(t(`planning.refus.${issue.refus}`));
    if (issue?.kind === 'fait') showPlanningAlerts(issue.alertes, t, versMateriel);
    // The day kept: something must say why nothing new came.
    if (issue?.kind === 'garde') showPlanningAlerts(issue.alertes.length > 0 ? issue.alertes : [{ code: 'aucune_activite_placee' }], t, versMateriel);
    return issue?.kind === 'fait';
  };
  const genererJournee = async (mood: TypeJournee, profilId: number) => {
    annoncer(await actions().genererJournee(mood, profilId));
  };
  const regenererJournee = async () => {
    setConfirmRegen(false);
    if (annoncer(await actions().regenererJournee())) toast.success(t('aujourdhui.page.toast.journee_regeneree'));
  };

  const [enregistrerAutreIdee] = useAction({ tag: 'AujourdhuiPage swap persist', ...NON_ENREGISTRE }, actions().enregistrerJour);
  const [enregistrerAnnulation] = useAction({ tag: 'AujourdhuiPage undo persist', ...NON_ENREGISTRE }, actions().enregistrerJour);
  const [proposerAutreIdee] = useAction(
    { tag: 'AujourdhuiPage another idea', errorKey: 'aujourdhui.page.toast.autre_idee_error' },
    async (plageId: number) => {
      if ((await actions().proposerAutreIdee(plageId, enregistrerAutreIdee)) === 'aucune') {
        toast.info(t('aujourdhui.page.toast.aucune_alternative'));
      }
    },
  );
  const annulerChangement = async (plageId: number) => {
    if (await actions().annulerChangement(plageId, enregistrerAnnulation)) toast.success(t('aujourdhui.page.toast.changement_annule'));
  };
  const [rechargerMateriel] = useAction(
    { tag: 'AujourdhuiPage material reload', errorKey: 'aujourdhui.page.toast.materiel_error' },
    actions().rechargerMateriel,
  );

  const presents = useMemo(() => presentsDuJour(donnees, aujourdhui), [donnees, aujourdhui]);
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
      onGenerate={actions().composerJour}
    />
  );

  if (etat.kind === 'loading' || etat.kind === 'generating') return <Chargement />;
  if (etat.kind === 'error') {
    return (
      <CarteVide icone={<HeartPulse className="size-10 text-destructive" aria-hidden />}>
        <p className="max-w-xl">{t('aujourdhui.empty.error.body')}</p>
        {etat.message && <p className="text-sm text-muted-foreground">({etat.message})</p>}
        <Button onClick={redemarrer}>{t('aujourdhui.empty.error.retry')}</Button>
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
                canUndo={annulables.has(plage.plageHoraireId)}
                materielDispo={d.materiels}
                mappingMateriel={d.mapping}
                onMaterielChanged={async () => {
                  await rechargerMateriel();
                }}
                onOpenDetails={() => setPlageOuverte(plage.plageHoraireId)}
                onAutreIdee={() => void proposerAutreIdee(plage.plageHoraireId)}
                onUndo={() => void annulerChangement(plage.plageHoraireId)}
                feteActive={feteActive}
                horsAge={horsAgeDe(plage, concernes)}
                aPart={activite ? texteAPart(activite, presentsParId, t) : null}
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
