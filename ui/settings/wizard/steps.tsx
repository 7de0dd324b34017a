// The wizard's steps. Each one loads what is already stored (keeping what the user typed if the
// answer comes late), and hands its save to the wizard's next move.
import { Check } from 'lucide-react';
import { useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { useTranslation } from '../../app/i18n';
import { Button, Input, Logo, TimeField, cn, useLoad } from '../../app/kit';
import { JoursGrid } from './JoursGrid';
import { basculerDemiJournee, loadJoursTravail, saveJoursTravail, type JoursTravail } from '../../profile';
import { WizardStep } from './WizardFrame';
import {
  HEURE_ACCUEIL_PAR_DEFAUT,
  HEURE_DERNIER_DEPART_PAR_DEFAUT,
  THEMES_PEDAGOGIQUES,
  estHeureValide,
  loadHorairesAccueil,
  loadPrenomAm,
  loadThemesPreferes,
  saveHorairesAccueil,
  savePrenomAm,
  saveThemesPreferes,
} from './wizardRepo';

export interface WizardNav {
  /** True while a step's save runs. */
  busy: boolean;
  /** Runs the step's save, if any; moves on only when it succeeded. */
  next(save?: () => Promise<void>): Promise<void>;
  back(): Promise<void>;
  /** Ends the wizard (finished or left for later). */
  finish(): Promise<void>;
}

export interface StepProps {
  nav: WizardNav;
}

/**
 * A value shown by a step: its first value until the stored one arrives, unless the user has
 * already changed it. A failed read keeps the first value, and says so.
 */
export function useStoredValue<T>(initial: T, load: () => Promise<T>): [T, Dispatch<SetStateAction<T>>] {
  const [value, setValue] = useState(initial);
  const changed = useRef(false);
  // Loaded once, when the step shows: the steps pass a module's reader, the same at each render.
  useLoad(
    async () => {
      const stored = await load();
      if (!changed.current) setValue(stored);
    },
    [load],
    { tag: 'wizard read', errorKey: 'wizard.readError' },
  );
  const set: Dispatch<SetStateAction<T>> = (next) => {
    changed.current = true;
    setValue(next);
  };
  return [value, set];
}

function BigButton({ onClick, children }: { onClick: () => void; children: string }) {
  return (
    <Button type="button" size="lg" className="self-center" onClick={onClick}>
      {children}
    </Button>
  );
}

export function StepBienvenue({ nav }: StepProps) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col items-center gap-8 pt-6">
      <Logo size={160} />
      <WizardStep title={t('wizard.bienvenue.title')} subtitle={t('wizard.bienvenue.subtitle')} />
      <BigButton onClick={() => void nav.next()}>{t('wizard.bienvenue.cta')}</BigButton>
    </div>
  );
}

export function StepPrenom({ nav }: StepProps) {
  const { t } = useTranslation();
  const [prenom, setPrenom] = useStoredValue('', loadPrenomAm);
  return (
    <WizardStep
      title={t('wizard.prenom.title')}
      onBack={() => void nav.back()}
      onNext={() => void nav.next(() => savePrenomAm(prenom))}
      busy={nav.busy}
    >
      <Input
        label={t('wizard.prenom.inputLabel')}
        placeholder={t('wizard.prenom.placeholder')}
        autoFocus
        value={prenom}
        onChange={(e) => setPrenom(e.target.value)}
      />
    </WizardStep>
  );
}

export function StepHoraires({ nav }: StepProps) {
  const { t } = useTranslation();
  const [horaires, setHoraires] = useStoredValue(
    { heureAccueil: HEURE_ACCUEIL_PAR_DEFAUT, heureDernierDepart: HEURE_DERNIER_DEPART_PAR_DEFAUT },
    loadHorairesAccueil,
  );
  // A cleared field would store an empty time, read later as midnight: both must be complete.
  const complet = estHeureValide(horaires.heureAccueil) && estHeureValide(horaires.heureDernierDepart);
  return (
    <WizardStep
      title={t('wizard.horaires.title')}
      onBack={() => void nav.back()}
      onNext={() => void nav.next(() => saveHorairesAccueil(horaires.heureAccueil, horaires.heureDernierDepart))}
      nextDisabled={!complet}
      busy={nav.busy}
    >
      <div className="grid grid-cols-1 gap-6 sm:grid-cols-2">
        <TimeField
          label={t('wizard.horaires.labelAccueil')}
          value={horaires.heureAccueil}
          onValueChange={(value) => setHoraires((h) => ({ ...h, heureAccueil: value }))}
        />
        <TimeField
          label={t('wizard.horaires.labelDepart')}
          value={horaires.heureDernierDepart}
          onValueChange={(value) => setHoraires((h) => ({ ...h, heureDernierDepart: value }))}
        />
      </div>
    </WizardStep>
  );
}

export function StepJours({ nav }: StepProps) {
  const { t } = useTranslation();
  const [jours, setJours] = useStoredValue<JoursTravail>({}, loadJoursTravail);
  return (
    <WizardStep
      title={t('wizard.jours.title')}
      subtitle={t('wizard.jours.hint')}
      onBack={() => void nav.back()}
      onNext={() => void nav.next(() => saveJoursTravail(jours))}
      busy={nav.busy}
    >
      <JoursGrid
        jours={jours}
        labels={{ matin: t('wizard.jours.morning'), aprem: t('wizard.jours.afternoon') }}
        onToggle={(jour, moitie) => setJours((current) => basculerDemiJournee(current, jour, moitie))}
      />
    </WizardStep>
  );
}

export function StepThemes({ nav }: StepProps) {
  const { t } = useTranslation();
  const [choisis, setChoisis] = useStoredValue<string[]>(
    THEMES_PEDAGOGIQUES.map((theme) => theme.id),
    loadThemesPreferes,
  );
  const toggle = (id: string) =>
    setChoisis((current) => (current.includes(id) ? current.filter((c) => c !== id) : [...current, id]));
  return (
    <WizardStep
      title={t('wizard.themes.title')}
      subtitle={t('wizard.themes.subtitle')}
      onBack={() => void nav.back()}
      onNext={() => void nav.next(() => saveThemesPreferes(choisis))}
      busy={nav.busy}
    >
      <div className="grid grid-cols-2 gap-3">
        {THEMES_PEDAGOGIQUES.map(({ id, emoji }) => {
          const selected = choisis.includes(id);
          return (
            <button
              key={id}
              type="button"
              aria-pressed={selected}
              onClick={() => toggle(id)}
              className={cn(
                'flex min-h-14 items-center gap-3 rounded-2xl border-2 px-4 py-3 text-left text-base transition-colors',
                'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2',
                selected ? 'border-primary bg-primary/10 font-semibold' : 'border-border bg-card hover:bg-muted',
              )}
            >
              <span aria-hidden="true" className="text-2xl">
                {emoji}
              </span>
              <span className="flex-1">{t(`themes.${id}`)}</span>
              {selected && <Check aria-hidden="true" className="size-5 text-primary" />}
            </button>
          );
        })}
      </div>
    </WizardStep>
  );
}

/** A week of planning with every day ticked. */
function SemaineValidee() {
  const { t } = useTranslation();
  return (
    <div role="img" aria-label={t('wizard.pret.illustrationLabel')} className="flex justify-center gap-3">
      {['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'].map((jour, i) => (
        <div
          key={jour}
          className="flex h-24 w-16 flex-col items-center justify-between rounded-2xl border-2 border-primary/40 bg-card p-2 shadow-soft"
        >
          <span className={cn('h-2 w-10 rounded-full', i % 2 === 0 ? 'bg-accent' : 'bg-primary')} />
          <span className="h-2 w-8 rounded-full bg-muted" />
          <span className="flex size-7 items-center justify-center rounded-full bg-success text-white">
            <Check aria-hidden="true" className="size-4" />
          </span>
        </div>
      ))}
    </div>
  );
}

export function StepPret({ nav }: StepProps) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col items-center gap-8 pt-6">
      <SemaineValidee />
      <WizardStep title={t('wizard.pret.title')} subtitle={t('wizard.pret.subtitle')} />
      <BigButton onClick={() => void nav.finish()}>{t('wizard.pret.cta')}</BigButton>
    </div>
  );
}
