// The next presence day's material: a checklist whose ticks survive closing the program, and,
// when that day has no plan yet, the offer to compose it. Also the print-only grid of the day.
import { Check, PackageOpen, Sparkles } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { intlLocale, useTranslation } from '../app/i18n';
import { Button, cn, toast, useAction } from '../app/kit';
import { useThumbnail } from '../photos';
import { ThemeIcon, type Materiel } from '../material';
import {
  loadLatestDayPlanning,
  type ActiviteMaterielMapping,
  type EnfantPlanning,
  type PlagePlanifiee,
  type RefusGeneration,
} from '../planning';
import { toIsoDate } from '../app/dates';
import { MaterialChecklistStore } from './checklistStore';
import type { ProchainJour } from './journee';
import { materielsDuJour } from './materielsDuJour';

// 'failed': the plan could not be read; composing one is not offered, it could replace a plan.
type EtatSection = 'loading' | 'failed' | 'absent' | 'generating' | 'ready';

export interface PreparerDemainProps {
  next: ProchainJour | null;
  enfants: readonly EnfantPlanning[];
  profilId: number | null;
  materielDispo: readonly Materiel[];
  mappingMateriel: ActiviteMaterielMapping;
  /** Plans and stores the day; a refusal stores nothing. */
  onGenerate: (date: Date, enfants: EnfantPlanning[], profilId: number) => Promise<PlagePlanifiee[] | { refus: RefusGeneration }>;
}

// A tile's picture loads as it scrolls into view; the print-only grid's loads with the page, since a
// hidden picture left for later would be missing from the printed sheet.
function Vignette({ materiel, className, eager = false }: { materiel: Materiel; className?: string; eager?: boolean }) {
  const picture = useThumbnail(materiel.photo_path);
  return picture ? (
    <img
      src={picture.src}
      onError={picture.onError}
      alt=""
      loading={eager ? 'eager' : 'lazy'}
      decoding="async"
      className={cn('size-full object-cover', className)}
    />
  ) : (
    <ThemeIcon themeId={materiel.themes[0]} rounded="md" className={className} />
  );
}

function TuileMaterielPrepare({ materiel, coche, onToggle }: { materiel: Materiel; coche: boolean; onToggle: () => void }) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      aria-pressed={coche}
      aria-label={t(coche ? 'aujourdhui.demain.decoche_aria' : 'aujourdhui.demain.coche_aria', { nom: materiel.nom })}
      onClick={onToggle}
      className={cn(
        'flex items-center gap-3 rounded-xl border-2 p-2 text-left text-sm',
        coche ? 'border-primary bg-primary/5' : 'border-border bg-card',
      )}
    >
      <span className="relative size-12 shrink-0 overflow-hidden rounded-md bg-white">
        <Vignette materiel={materiel} className={coche ? 'opacity-60' : undefined} />
        {coche && (
          <span className="absolute inset-0 flex items-center justify-center bg-primary/60 text-white">
            <Check className="size-6" aria-hidden />
          </span>
        )}
      </span>
      <span className={cn('line-clamp-2', coche && 'text-muted-foreground line-through')}>{materiel.nom}</span>
    </button>
  );
}

function capitaliser(texte: string): string {
  return texte.charAt(0).toUpperCase() + texte.slice(1);
}

export function PreparerDemain({ next, enfants, profilId, materielDispo, mappingMateriel, onGenerate }: PreparerDemainProps) {
  const { t, i18n } = useTranslation();
  const [etat, setEtat] = useState<EtatSection>('loading');
  const [plages, setPlages] = useState<PlagePlanifiee[]>([]);
  const [coches, setCoches] = useState<Set<number>>(new Set());
  const dateIso = next ? toIsoDate(next.date) : null;

  const [lirePlan] = useAction({ tag: 'PreparerDemain plan read', errorKey: 'aujourdhui.demain.read_error' }, loadLatestDayPlanning);

  useEffect(() => {
    if (!dateIso) return;
    let courant = true;
    setEtat('loading');
    setCoches(MaterialChecklistStore.read(dateIso));
    MaterialChecklistStore.purge(dateIso);
    void lirePlan(dateIso).then((lu) => {
      if (!courant) return;
      const liste = lu.ok ? (lu.value?.jour.plages ?? []) : [];
      setPlages(liste);
      setEtat(!lu.ok ? 'failed' : liste.length > 0 ? 'ready' : 'absent');
    });
    return () => {
      courant = false;
    };
  }, [dateIso, lirePlan]);

  const liste = useMemo(() => materielsDuJour(plages, materielDispo, mappingMateriel), [plages, materielDispo, mappingMateriel]);
  const [composerLeJour] = useAction(
    { tag: 'PreparerDemain compose', errorKey: 'aujourdhui.demain.toast_erreur' },
    onGenerate,
  );
  if (!next || !dateIso) return null;
  const enfantsDuJour = enfants.filter((e) => next.enfantIds.includes(e.id));
  const locale = intlLocale(i18n.language);

  const composer = async () => {
    if (profilId === null) return;
    setEtat('generating');
    const outcome = await composerLeJour(next.date, enfantsDuJour, profilId);
    const compose = outcome.ok ? outcome.value : null;
    if (compose && 'refus' in compose) toast.info(t(`planning.refus.${compose.refus}`));
    else if (compose) {
      setPlages(compose);
      toast.success(t('aujourdhui.demain.toast_compose'));
      return setEtat('ready');
    }
    setEtat('absent');
  };

  const basculer = (id: number) => {
    const suivantes = new Set(coches);
    if (suivantes.has(id)) suivantes.delete(id);
    else suivantes.add(id);
    setCoches(suivantes);
    MaterialChecklistStore.write(dateIso, suivantes);
  };

  const faits = liste.filter((m) => coches.has(m.id)).length;
  const titre =
    next.offset === 1
      ? t('aujourdhui.demain.titre_demain')
      : t('aujourdhui.demain.titre_jour', { jour: capitaliser(next.date.toLocaleDateString(locale, { weekday: 'long' })) });

  return (
    <section className="no-print space-y-3 rounded-2xl border bg-card p-5" data-testid="preparer-demain">
      <div>
        <h2 className="flex items-center gap-2 text-lg font-bold">
          <PackageOpen className="size-5 text-primary" aria-hidden />
          {titre}
        </h2>
        <p className="text-sm text-muted-foreground">
          {t('aujourdhui.demain.enfants', {
            date: next.date.toLocaleDateString(locale, { day: 'numeric', month: 'long' }),
            count: next.enfantIds.length,
          })}
        </p>
      </div>
      {etat === 'loading' && <p className="text-sm text-muted-foreground">{t('aujourdhui.demain.chargement')}</p>}
      {etat === 'failed' && <p className="text-sm text-muted-foreground">{t('aujourdhui.demain.read_error')}</p>}
      {(etat === 'absent' || etat === 'generating') && (
        <div className="space-y-3">
          <p className="text-sm">{t('aujourdhui.demain.absent_desc')}</p>
          <Button
            variant="secondary"
            size="sm"
            icon={<Sparkles className="size-4" aria-hidden />}
            loading={etat === 'generating'}
            disabled={profilId === null}
            onClick={() => void composer()}
          >
            {etat === 'generating' ? t('aujourdhui.demain.composer_loading') : t('aujourdhui.demain.composer_btn')}
          </Button>
        </div>
      )}
      {etat === 'ready' && liste.length === 0 && <p className="text-sm">{t('aujourdhui.demain.rien')}</p>}
      {etat === 'ready' && liste.length > 0 && (
        <div className="space-y-3">
          <div className="flex items-center justify-between">
            <h3 className="font-semibold">{t('aujourdhui.demain.checklist_titre')}</h3>
            {faits === liste.length ? (
              <span className="text-sm font-semibold text-primary">{t('aujourdhui.demain.tout_pret')}</span>
            ) : (
              <span className="text-sm text-muted-foreground">{t('aujourdhui.demain.progress', { done: faits, total: liste.length })}</span>
            )}
          </div>
          <div className="grid grid-cols-2 gap-2 sm:grid-cols-3 md:grid-cols-4">
            {liste.map((m) => (
              <TuileMaterielPrepare key={m.id} materiel={m} coche={coches.has(m.id)} onToggle={() => basculer(m.id)} />
            ))}
          </div>
        </div>
      )}
    </section>
  );
}

export interface GrilleMaterielImpressionProps {
  plages: readonly PlagePlanifiee[];
  materiels: readonly Materiel[];
  mapping: ActiviteMaterielMapping;
}

/** The day's material, on paper only. */
export function GrilleMaterielImpression({ plages, materiels, mapping }: GrilleMaterielImpressionProps) {
  const { t } = useTranslation();
  const liste = materielsDuJour(plages, materiels, mapping);
  if (liste.length === 0) return null;
  return (
    <section className="print-only break-inside-avoid" data-testid="grille-materiel-impression">
      <h2 className="mb-2 border-b-2 border-black pb-1 text-lg font-bold">{t('aujourdhui.materiel_print.titre', { n: liste.length })}</h2>
      <div className="grid grid-cols-6 gap-3">
        {liste.map((m) => (
          <div key={m.id} className="break-inside-avoid text-center">
            <div className="aspect-square overflow-hidden border border-black">
              <Vignette materiel={m} eager />
            </div>
            <p className="line-clamp-2 text-xs">{m.nom}</p>
          </div>
        ))}
      </div>
    </section>
  );
}
