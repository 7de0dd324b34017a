import { useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import { useStore } from 'zustand';
import { currentLanguage, useTranslation } from '../app/i18n';
import { BigButton, Button, ConfirmDialog, DateField, SelectField, SelectItem, Spinner, cn, toast, useAction, useLoad } from '../app/kit';
import { useSaison } from '../catalogue/saison';
import { openPath } from '../host';
import { toIsoDate } from '../app/dates';
import { joursFeries } from './actionsPlanning';
import { showPlanningAlerts } from './alertesToast';
import { DayDetailModal } from './DayDetailModal';
import { DuplicateDayDialog } from './DuplicateDayDialog';
import { PlanningWeekGrid } from './PlanningWeekGrid';
import { bornesPeriode, createPlanningStore, type IssueRun } from './planningStore';
import type { PlagePlanifiee } from './records';
import { ThemeBalance } from './ThemeBalance';

export function PlanningPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const ouvrirMateriel = () => void navigate('/materiel');
  const saison = useSaison();
  // One store per opening: the page starts from today and from nothing each time it is shown.
  const [store] = useState(() => createPlanningStore());
  const etat = useStore(store);
  const actions = store.getState();
  const { chargement, nombreJours, debut, debutEfface, profils, profilId, plans, generation, jourOuvert } = etat;
  const { premier, dernier } = bornesPeriode(etat);
  const plansParDate = useMemo(() => new Map(plans.map((p) => [p.date, p])), [plans]);
  // The days off a regeneration keeps, told in its confirmation: those from today on.
  const feriesGardes = useMemo(() => {
    const aujourdhui = toIsoDate(new Date());
    return [...joursFeries(plans)].filter((date) => date >= aujourdhui).length;
  }, [plans]);
  const enfantsParId = useMemo(() => new Map(etat.enfants.map((e) => [e.id, e])), [etat.enfants]);

  // The start-up runs once; the texts of a later language change are read at the next toast.
  useLoad(() => store.getState().charger(), [store], { tag: 'PlanningPage load', errorKey: 'planning.page.load_error' });
  // The plans of the period shown, read again after each write; none before the start-up ended.
  const { reload: relirePlans } = useLoad(
    async () => {
      if (!chargement) await store.getState().rafraichir({ premier, dernier });
    },
    [chargement, premier, dernier, store],
    { tag: 'PlanningPage refresh', errorKey: 'planning.page.refresh_error' },
  );
  // The children of the open day: the editor names whom an activity does not suit and warns of allergies.
  useLoad(() => store.getState().chargerEnfantsDuJour(jourOuvert), [jourOuvert, store], { tag: 'PlanningPage children of the day', errorKey: 'planning.page.children_error' });

  /** A run stored: the plans read again, then what it came to told. */
  async function annoncer(issue: IssueRun, succes: (n: number, avecMeteo: boolean) => string) {
    if (issue.kind === 'periode_passee') toast.info(t('planning.page.past_period'));
    if (issue.kind === 'jour_non_travaille') toast.info(t('planning.page.day_not_worked'));
    if (issue.kind === 'refus') toast.info(t(`planning.refus.${issue.refus}`));
    if (issue.kind !== 'fait') return;
    await relirePlans();
    toast.success(succes(issue.resultat.joursPlanifies.length, issue.avecMeteo));
    showPlanningAlerts(issue.resultat.alertes, t, ouvrirMateriel);
  }

  const [genererLaPeriode] = useAction({ tag: 'PlanningPage generate', errorKey: 'planning.page.generate_error' }, async () =>
    annoncer(await store.getState().genererPeriode(saison.resolveurFete, new Date()), (n, avecMeteo) =>
      t(avecMeteo ? 'planning.page.generated_with_weather' : 'planning.page.generated', { n }),
    ),
  );

  const genererPeriode = async () => {
    if (profilId === null || !saison.pret) return;
    actions.setGeneration(true);
    await genererLaPeriode();
    actions.setGeneration(false);
  };

  const [regenererJour] = useAction({ tag: 'PlanningPage regen day', errorKey: 'planning.page.regen_error' }, async (date: string) =>
    annoncer(await store.getState().regenererJour(date, saison.resolveurFete), () => t('planning.page.day_regenerated')),
  );

  // The three plain saves of a day: mark it off, copy another day onto it, keep the editor's changes.
  const [marquerJourFerie] = useAction(
    { tag: 'PlanningPage mark holiday', errorKey: 'planning.page.generic_error', successKey: 'planning.page.holiday_marked' },
    async () => {
      await store.getState().marquerFerie();
      await relirePlans();
    },
  );
  const [copierJour] = useAction(
    {
      tag: 'PlanningPage duplicate',
      errorKey: 'planning.page.duplicate_error',
      successKey: 'planning.page.day_duplicated',
      successValues: (cible: string) => ({ date: cible }),
    },
    async (cible: string) => {
      await store.getState().copierJour(cible);
      await relirePlans();
      return cible;
    },
  );
  const [enregistrerEdition] = useAction(
    { tag: 'PlanningPage save manual edits', errorKey: 'planning.page.save_error', successKey: 'planning.page.edits_saved' },
    async (date: string, plages: PlagePlanifiee[]) => {
      await store.getState().enregistrerJour(date, plages);
      await relirePlans();
    },
  );
  const [rechargerMateriels] = useAction({ tag: 'PlanningPage material reload', errorKey: 'planning.page.material_error' }, () =>
    store.getState().rechargerMateriels(),
  );

  const [ouvrirDossier] = useAction(
    { tag: 'PlanningPage open folder', errorKey: 'planning.page.open_folder_error' },
    (dossier: string) => openPath(dossier),
  );

  const [imprimer] = useAction({ tag: 'PlanningPage full pdf', errorKey: 'planning.page.pdf_error' }, async () => {
    const resultat = await store.getState().imprimer();
    if (resultat === null) toast.info(t('planning.page.export_generate_first'));
    else if (resultat.kind === 'saved') {
      const dossier = resultat.folder;
      toast.success(t('planning.page.pdf_saved'), {
        duration: 10_000,
        action: { label: t('planning.page.open_folder'), onClick: () => void ouvrirDossier(dossier) },
      });
    } else toast.info(t('planning.page.pdf_downloaded'));
  });

  const marquerFerie = async () => {
    await marquerJourFerie();
    actions.setJourFerie(null);
  };

  const dupliquer = async (cible: string) => {
    const { sourceCopie } = store.getState();
    if (!sourceCopie || !plansParDate.has(sourceCopie)) {
      toast.error(t('planning.page.duplicate_source_empty'));
      return;
    }
    await copierJour(cible);
  };

  const personnaliser = async (date: string, plages: PlagePlanifiee[]): Promise<PlagePlanifiee[]> => {
    const personnalisees = await store.getState().personnaliser(date, plages, currentLanguage() || 'fr');
    if (personnalisees === null) toast.info(t('planning.page.no_activities_to_personalize'));
    return personnalisees ?? plages;
  };

  if (chargement) {
    return (
      <div className="flex items-center gap-3 p-8 text-muted-foreground">
        <Spinner />
        {t('planning.page.loading')}
      </div>
    );
  }
  if (profilId === null) return <p className="p-8 text-muted-foreground">{t('planning.page.no_profile')}</p>;

  return (
    <div className="space-y-6">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="text-3xl font-bold">{t('planning.page.title')}</h1>
          <p className="text-muted-foreground">{t('planning.page.subtitle', { n: nombreJours })}</p>
        </div>
        <div className="flex flex-wrap items-end gap-3">
          <div className="flex gap-1" role="group">
            {([15, 30] as const).map((n) => (
              <Button
                key={n}
                size="sm"
                variant={n === nombreJours ? 'primary' : 'secondary'}
                aria-pressed={n === nombreJours}
                onClick={() => actions.choisirNombreJours(n)}
              >
                {t('planning.page.n_days', { n })}
              </Button>
            ))}
          </div>
          <div className="w-48">
            <SelectField label={t('planning.page.profile_label')} value={String(profilId)} onValueChange={(v) => actions.choisirProfil(Number(v))}>
              {profils.map((p) => (
                <SelectItem key={p.id} value={String(p.id)}>
                  {p.nom}
                </SelectItem>
              ))}
            </SelectField>
          </div>
          <div className="w-48">
            <DateField
              label={t('planning.page.from_label')}
              value={debutEfface ? '' : premier}
              onValueChange={actions.saisirDebut}
              onInput={(e) => e.currentTarget.value.trim() === '' && actions.effacerDebut()}
              onBlur={(e) => e.currentTarget.value.trim() === '' && actions.quitterDebutVide()}
            />
          </div>
        </div>
      </header>

      {plans.length === 0 && !generation && (
        <div className="flex flex-col items-center gap-4 rounded-2xl border bg-card p-8 text-center shadow-soft">
          <p className="max-w-xl text-muted-foreground">{t('planning.page.empty_description')}</p>
          <BigButton loading={generation} disabled={!saison.pret} onClick={() => void genererPeriode()}>
            {t('planning.page.generate_first')}
          </BigButton>
        </div>
      )}
      {generation && (
        <div className="flex items-center justify-center gap-3 p-8 text-muted-foreground" role="status">
          <Spinner />
          {t('planning.page.preparing', { n: nombreJours })}
        </div>
      )}
      {plans.length > 0 && !generation && (
        <>
          <PlanningWeekGrid
            debut={debut}
            nombreJours={nombreJours}
            plansParDate={plansParDate}
            meteoParDate={etat.meteoParDate}
            enfantsParId={enfantsParId}
            onOpen={actions.ouvrirJour}
            onRegenerate={(d) => void regenererJour(d)}
            onMarkHoliday={actions.setJourFerie}
            onDuplicate={actions.setSourceCopie}
          />
          <ThemeBalance plans={plans} />
        </>
      )}

      <footer className={cn('flex flex-wrap justify-end gap-3 border-t pt-4')}>
        <Button variant="secondary" disabled={generation || !saison.pret} onClick={() => actions.setConfirmRegen(true)}>
          {t('planning.page.regenerate_planning')}
        </Button>
        <Button disabled={plans.length === 0} onClick={() => void imprimer()}>
          {t('planning.page.print_full')}
        </Button>
      </footer>

      <ConfirmDialog
        open={etat.confirmRegen}
        onOpenChange={actions.setConfirmRegen}
        title={t('planning.confirm.regenerate_title')}
        description={
          feriesGardes > 0
            ? `${t('planning.confirm.regenerate_description')} ${t('planning.confirm.regenerate_keeps_days_off', { count: feriesGardes })}`
            : t('planning.confirm.regenerate_description')
        }
        confirmLabel={t('planning.confirm.regenerate_confirm')}
        cancelLabel={t('planning.cancel')}
        tone="danger"
        loading={generation}
        onConfirm={() => void genererPeriode()}
      />
      <ConfirmDialog
        open={etat.jourFerie !== null}
        onOpenChange={(o) => !o && actions.setJourFerie(null)}
        title={t('planning.confirm.holiday_title')}
        description={t('planning.confirm.holiday_description')}
        confirmLabel={t('planning.confirm.holiday_confirm')}
        cancelLabel={t('planning.cancel')}
        tone="danger"
        onConfirm={() => void marquerFerie()}
      />
      <DayDetailModal
        open={jourOuvert !== null}
        onOpenChange={(o) => !o && actions.ouvrirJour(null)}
        date={jourOuvert}
        plagesStockees={jourOuvert ? (plansParDate.get(jourOuvert)?.jour.plages ?? null) : null}
        catalogue={etat.catalogue}
        materiels={etat.materiels}
        mapping={etat.mapping}
        onMaterielChanged={async () => void (await rechargerMateriels())}
        onSave={async (date, plages) => void (await enregistrerEdition(date, plages))}
        onPersonalize={personnaliser}
        enfants={etat.enfantsJourOuvert}
        enfantsParId={enfantsParId}
      />
      <DuplicateDayDialog
        open={etat.sourceCopie !== null}
        onOpenChange={(o) => !o && actions.setSourceCopie(null)}
        sourceDate={etat.sourceCopie}
        onConfirm={dupliquer}
      />
    </div>
  );
}
