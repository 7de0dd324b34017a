import { useCallback, useEffect, useMemo, useState } from 'react';
import { useNavigate } from 'react-router';
import { getAiClient } from '../ai';
import { currentLanguage, translate, useTranslation } from '../app/i18n';
import { BigButton, Button, ConfirmDialog, DateField, SelectField, SelectItem, Spinner, cn, toast, useAction } from '../app/kit';
import { loadActiviteMaterielMapping, loadActivites, seedCatalogue, type Activite } from '../catalogue';
import { useSaison } from '../catalogue/saison';
import { listProfilsJournee, type ProfilJournee } from '../day';
import { openPath } from '../host';
import { listMateriel, type Materiel } from '../material';
import { loadProfilComplet } from '../profile';
import {
  activitesAPersonnaliser,
  appliquerConsignes,
  contexteDuRun,
  enfantsActifs,
  enfantsDuJour,
  enfantsPourIa,
  periodeARegenerer,
  previsionsDuRun,
} from './actionsPlanning';
import { catalogueParId, plansEnLangue } from './activitesEnLangue';
import { showPlanningAlerts } from './alertesToast';
import { JOURS_SEMAINE, addDays, parseIsoDate, toIsoDate } from '../app/dates';
import { DayDetailModal } from './DayDetailModal';
import { DuplicateDayDialog } from './DuplicateDayDialog';
import { genererOuRefuser } from './generateur';
import { getMeteo, type MeteoJour } from './meteo';
import { PlanningPdfExport, joursAImprimer } from './planningPdf';
import { listLatestPlanning, saveDayPlanning, savePlanningResult, type PlanningDuJour } from './planningRepo';
import { PlanningWeekGrid } from './PlanningWeekGrid';
import type { EnfantPlanning, PlagePlanifiee } from './records';
import { ThemeBalance } from './ThemeBalance';

function nomPreparateur(prenom: string, nom: string): string {
  return nom.trim() ? `${prenom} ${nom}` : prenom;
}

/** The weekdays she works at least one half of. */
function joursTravailles(jours: Partial<Record<string, { matin: boolean; aprem: boolean }>>): Set<string> {
  return new Set(JOURS_SEMAINE.filter((jour) => jours[jour]?.matin || jours[jour]?.aprem));
}

export function PlanningPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const ouvrirMateriel = () => void navigate('/materiel');
  const saison = useSaison();
  const [nombreJours, setNombreJours] = useState<15 | 30>(15);
  const [debut, setDebut] = useState(() => new Date());
  // The start-date field emptied by the user: the period starts today while the field stays blank.
  const [debutEfface, setDebutEfface] = useState(false);
  const [profils, setProfils] = useState<ProfilJournee[]>([]);
  const [profilId, setProfilId] = useState<number | null>(null);
  const [plans, setPlans] = useState<PlanningDuJour[]>([]);
  const [catalogue, setCatalogue] = useState<Activite[]>([]);
  const [materiels, setMateriels] = useState<Materiel[]>([]);
  const [mapping, setMapping] = useState<Map<string, number[]>>(new Map());
  const [preparateur, setPreparateur] = useState('');
  const [joursTravail, setJoursTravail] = useState<Set<string>>(new Set());
  const [meteoParDate, setMeteoParDate] = useState<Map<string, MeteoJour>>(new Map());
  const [chargement, setChargement] = useState(true);
  const [generation, setGeneration] = useState(false);
  const [jourOuvert, setJourOuvert] = useState<string | null>(null);
  const [sourceCopie, setSourceCopie] = useState<string | null>(null);
  const [confirmRegen, setConfirmRegen] = useState(false);
  const [jourFerie, setJourFerie] = useState<string | null>(null);
  const [enfantsJourOuvert, setEnfantsJourOuvert] = useState<EnfantPlanning[]>([]);

  const premier = toIsoDate(debut);
  const dernier = toIsoDate(addDays(debut, nombreJours - 1));
  const plansParDate = useMemo(() => new Map(plans.map((p) => [p.date, p])), [plans]);
  const activitesParId = useMemo(() => catalogueParId(catalogue), [catalogue]);

  useEffect(() => {
    let monte = true;
    (async () => {
      try {
        await seedCatalogue();
        const [listeProfils, profil, activites, tous, correspondances] = await Promise.all([
          listProfilsJournee(),
          loadProfilComplet(),
          loadActivites(),
          listMateriel(),
          loadActiviteMaterielMapping(),
        ]);
        if (!monte) return;
        setProfils(listeProfils);
        setProfilId((listeProfils.find((p) => p.is_default) ?? listeProfils[0])?.id ?? null);
        setCatalogue(activites);
        setMateriels(tous);
        setMapping(correspondances);
        setPreparateur(nomPreparateur(profil.prenom, profil.nom));
        setJoursTravail(joursTravailles(profil.jours_travail));
        getMeteo(profil.adresse).then(
          (r) => monte && r.ok && setMeteoParDate(new Map(r.bundle.daily.map((j) => [j.dateIso, j]))),
          (erreur: unknown) => console.warn('[PlanningPage] weather failed:', erreur),
        );
      } catch (erreur) {
        console.error('[PlanningPage] bootstrap failed:', erreur);
        toast.error(translate('planning.page.load_error'));
      } finally {
        if (monte) setChargement(false);
      }
    })();
    return () => {
      monte = false;
    };
    // The start-up runs once; its failure is told in the language shown when it fails.
  }, []);

  const rafraichir = useCallback(async () => {
    try {
      setPlans(await listLatestPlanning(premier, dernier));
    } catch (erreur) {
      console.error('[PlanningPage] refresh failed:', erreur);
    }
  }, [premier, dernier]);

  useEffect(() => {
    if (!chargement) void rafraichir();
  }, [chargement, rafraichir]);

  // The children of the open day: the editor names whom an activity does not suit and warns of allergies.
  useEffect(() => {
    let monte = true;
    setEnfantsJourOuvert([]);
    if (jourOuvert) {
      enfantsDuJour(jourOuvert).then(
        (enfants) => monte && setEnfantsJourOuvert(enfants),
        (erreur: unknown) => console.error('[PlanningPage] children of the day failed:', erreur),
      );
    }
    return () => {
      monte = false;
    };
  }, [jourOuvert]);

  const donnees = { catalogue, mapping, feteActive: saison.resolveurFete };

  const [genererLaPeriode] = useAction(
    { tag: 'PlanningPage generate', errorKey: 'planning.page.generate_error' },
    async (profil: number) => {
      const periode = periodeARegenerer(debut, nombreJours, new Date());
      if (!periode) {
        toast.info(t('planning.page.past_period'));
        return;
      }
      const debutIso = toIsoDate(periode.debut);
      const [ctx, enfants] = await Promise.all([contexteDuRun(profil, debutIso, donnees), enfantsActifs()]);
      const meteoPrevue = previsionsDuRun(periode.debut, periode.nombreJours, meteoParDate);
      const issue = genererOuRefuser(
        { dateDebut: periode.debut, nombreJours: periode.nombreJours, enfantsPresents: enfants, meteoPrevue },
        ctx,
      );
      if ('refus' in issue) {
        toast.info(t(`planning.refus.${issue.refus}`));
        return;
      }
      const { resultat } = issue;
      await savePlanningResult(profil, resultat, { source: 'planning-page' });
      await rafraichir();
      const n = resultat.joursPlanifies.length;
      toast.success(t(meteoPrevue.length > 0 ? 'planning.page.generated_with_weather' : 'planning.page.generated', { n }));
      showPlanningAlerts(resultat.alertes, t, ouvrirMateriel);
    },
  );

  const genererPeriode = async () => {
    if (profilId === null || !saison.pret) return;
    setGeneration(true);
    await genererLaPeriode(profilId);
    setGeneration(false);
    setConfirmRegen(false);
  };

  const [regenererJour] = useAction(
    { tag: 'PlanningPage regen day', errorKey: 'planning.page.regen_error' },
    async (date: string) => {
      const jour = parseIsoDate(date);
      if (profilId === null || !jour) return;
      const [ctx, enfants] = await Promise.all([contexteDuRun(profilId, date, donnees), enfantsActifs()]);
      const issue = genererOuRefuser(
        {
          dateDebut: jour,
          nombreJours: 1,
          enfantsPresents: enfants,
          contextes: [{ date: jour, type: 'normal' }],
          meteoPrevue: previsionsDuRun(jour, 1, meteoParDate),
          preferences: { inclureWeekend: true },
        },
        ctx,
      );
      // A day nobody is expected keeps what it had: regenerating never turns it into a day off.
      if ('refus' in issue) {
        toast.info(t(`planning.refus.${issue.refus}`));
        return;
      }
      const { resultat } = issue;
      await saveDayPlanning(profilId, date, resultat.joursPlanifies[0]?.plages ?? []);
      await rafraichir();
      toast.success(t('planning.page.day_regenerated'));
      showPlanningAlerts(resultat.alertes, t, ouvrirMateriel);
    },
  );

  // The three plain saves of a day: mark it off, copy another day onto it, keep the editor's changes.
  const [marquerJourFerie] = useAction(
    { tag: 'PlanningPage mark holiday', errorKey: 'planning.page.generic_error', successKey: 'planning.page.holiday_marked' },
    async (profil: number, date: string) => {
      await saveDayPlanning(profil, date, []);
      await rafraichir();
    },
  );
  const [copierJour] = useAction(
    {
      tag: 'PlanningPage duplicate',
      errorKey: 'planning.page.duplicate_error',
      successKey: 'planning.page.day_duplicated',
      successValues: (cible: string) => ({ date: cible }),
    },
    async (profil: number, cible: string, plages: PlagePlanifiee[]) => {
      await saveDayPlanning(profil, cible, plages);
      await rafraichir();
      return cible;
    },
  );
  const [enregistrerEdition] = useAction(
    { tag: 'PlanningPage save manual edits', errorKey: 'planning.page.save_error', successKey: 'planning.page.edits_saved' },
    async (profil: number, date: string, plages: PlagePlanifiee[]) => {
      await saveDayPlanning(profil, date, plages);
      await rafraichir();
    },
  );

  const [ouvrirDossier] = useAction(
    { tag: 'PlanningPage open folder', errorKey: 'planning.page.open_folder_error' },
    (dossier: string) => openPath(dossier),
  );

  const [imprimer] = useAction({ tag: 'PlanningPage pdf complet', errorKey: 'planning.page.pdf_error' }, async () => {
    // Titles in the language of the moment; weekends she does not work, left empty, are not printed.
    const aImprimer = joursAImprimer(plansEnLangue(plans, activitesParId), joursTravail);
    if (aImprimer.length === 0) {
      toast.info(t('planning.page.export_generate_first'));
      return;
    }
    const resultat = await PlanningPdfExport(aImprimer, preparateur);
    if (resultat.kind === 'saved') {
      const dossier = resultat.folder;
      toast.success(t('planning.page.pdf_saved'), {
        duration: 10_000,
        action: { label: t('planning.page.open_folder'), onClick: () => void ouvrirDossier(dossier) },
      });
    } else toast.info(t('planning.page.pdf_downloaded'));
  });

  const marquerFerie = async () => {
    const date = jourFerie;
    if (profilId === null || !date) return;
    await marquerJourFerie(profilId, date);
    setJourFerie(null);
  };

  const dupliquer = async (cible: string) => {
    const source = sourceCopie ? plansParDate.get(sourceCopie) : undefined;
    if (!source) {
      toast.error(t('planning.page.duplicate_source_empty'));
      return;
    }
    if (profilId === null) return;
    await copierJour(profilId, cible, source.jour.plages);
  };

  const enregistrerJour = async (date: string, plages: PlagePlanifiee[]) => {
    if (profilId === null) return;
    await enregistrerEdition(profilId, date, plages);
  };

  const personnaliser = async (date: string, plages: PlagePlanifiee[]): Promise<PlagePlanifiee[]> => {
    const activites = activitesAPersonnaliser(plages, catalogue);
    if (activites.length === 0) {
      toast.info(t('planning.page.no_activities_to_personalize'));
      return plages;
    }
    const enfants = enfantsPourIa(await enfantsDuJour(date));
    const reponses = await getAiClient().personalizeDay(activites, enfants, currentLanguage() || 'fr');
    return appliquerConsignes(plages, reponses);
  };

  const rechargerMateriels = async () => {
    try {
      setMateriels(await listMateriel());
    } catch (erreur) {
      console.error('[PlanningPage] material reload failed:', erreur);
    }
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
                onClick={() => setNombreJours(n)}
              >
                {t('planning.page.n_days', { n })}
              </Button>
            ))}
          </div>
          <div className="w-48">
            <SelectField label={t('planning.page.profile_label')} value={String(profilId)} onValueChange={(v) => setProfilId(Number(v))}>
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
              onValueChange={(value) => {
                // A date being typed stands for none until complete: the period stays meanwhile.
                const date = parseIsoDate(value);
                if (!date) return;
                setDebut(date);
                setDebutEfface(false);
              }}
              onInput={(e) => {
                // An emptied field starts the period today, and stays empty for the date typed next.
                if (e.currentTarget.value.trim() !== '') return;
                setDebut(new Date());
                setDebutEfface(true);
              }}
              onBlur={(e) => {
                // Left empty: the field shows the day the period now starts on.
                if (e.currentTarget.value.trim() === '') setDebutEfface(false);
              }}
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
            meteoParDate={meteoParDate}
            onOpen={setJourOuvert}
            onRegenerate={(d) => void regenererJour(d)}
            onMarkHoliday={setJourFerie}
            onDuplicate={setSourceCopie}
          />
          <ThemeBalance plans={plans} />
        </>
      )}

      <footer className={cn('flex flex-wrap justify-end gap-3 border-t pt-4')}>
        <Button variant="secondary" disabled={generation || !saison.pret} onClick={() => setConfirmRegen(true)}>
          {t('planning.page.regenerate_planning')}
        </Button>
        <Button disabled={plans.length === 0} onClick={() => void imprimer()}>
          {t('planning.page.print_full')}
        </Button>
      </footer>

      <ConfirmDialog
        open={confirmRegen}
        onOpenChange={setConfirmRegen}
        title={t('planning.confirm.regenerate_title')}
        description={t('planning.confirm.regenerate_description')}
        confirmLabel={t('planning.confirm.regenerate_confirm')}
        cancelLabel={t('planning.cancel')}
        tone="danger"
        loading={generation}
        onConfirm={() => void genererPeriode()}
      />
      <ConfirmDialog
        open={jourFerie !== null}
        onOpenChange={(o) => !o && setJourFerie(null)}
        title={t('planning.confirm.holiday_title')}
        description={t('planning.confirm.holiday_description')}
        confirmLabel={t('planning.confirm.holiday_confirm')}
        cancelLabel={t('planning.cancel')}
        tone="danger"
        onConfirm={() => void marquerFerie()}
      />
      <DayDetailModal
        open={jourOuvert !== null}
        onOpenChange={(o) => !o && setJourOuvert(null)}
        date={jourOuvert}
        plagesStockees={jourOuvert ? (plansParDate.get(jourOuvert)?.jour.plages ?? null) : null}
        catalogue={catalogue}
        materiels={materiels}
        mapping={mapping}
        onMaterielChanged={rechargerMateriels}
        onSave={enregistrerJour}
        onPersonalize={personnaliser}
        enfants={enfantsJourOuvert}
      />
      <DuplicateDayDialog
        open={sourceCopie !== null}
        onOpenChange={(o) => !o && setSourceCopie(null)}
        sourceDate={sourceCopie}
        onConfirm={dupliquer}
      />
    </div>
  );
}
