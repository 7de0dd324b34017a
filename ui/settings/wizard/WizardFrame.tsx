import type { ReactNode } from 'react';
import { useTranslation } from '../../app/i18n';
import { Button, checkFields, cn } from '../../app/kit';
import { WIZARD_STEP_COUNT } from './wizardState';
import type { WizardDirection } from './wizardStore';

export interface WizardFrameProps {
  step: number;
  direction: WizardDirection;
  onLater: () => void;
  children: ReactNode;
}

/** The wizard's whole window: progress and "later" on top, the step sliding in below. */
export function WizardFrame({ step, direction, onLater, children }: WizardFrameProps) {
  const { t } = useTranslation();
  return (
    <div className="flex min-h-screen flex-col bg-background">
      <header className="flex items-center gap-6 px-8 py-5">
        <div
          role="progressbar"
          aria-valuemin={1}
          aria-valuemax={WIZARD_STEP_COUNT}
          aria-valuenow={step}
          aria-label={t('wizard.progressBar.ariaLabel', { current: step, total: WIZARD_STEP_COUNT })}
          className="flex flex-1 gap-2"
        >
          {Array.from({ length: WIZARD_STEP_COUNT }, (_, i) => i + 1).map((segment) => (
            <span
              key={segment}
              className={cn(
                'h-2 flex-1 rounded-full',
                segment < step ? 'bg-primary' : segment === step ? 'bg-accent' : 'bg-muted',
              )}
            />
          ))}
        </div>
        <Button type="button" variant="ghost" size="sm" onClick={onLater}>
          {t('wizard.skip')}
        </Button>
      </header>
      <main className="flex flex-1 justify-center overflow-x-hidden px-6 pb-10">
        {/* Keyed by step, so the slide plays again at every move. */}
        <div
          key={step}
          data-direction={direction}
          className={cn(
            'flex w-full max-w-2xl flex-col pt-6',
            direction === 'forward' ? 'animate-slide-in-from-right' : 'animate-slide-in-from-left',
          )}
        >
          {children}
        </div>
      </main>
    </div>
  );
}

export interface WizardStepProps {
  title: string;
  subtitle?: string;
  children?: ReactNode;
  /** Left button; none on the first and the last step. */
  onBack?: () => void;
  backLabel?: string;
  onNext?: () => void;
  nextLabel?: string;
  nextDisabled?: boolean;
  /** The next button is busy while the step's save runs. */
  busy?: boolean;
}

/**
 * One step: its heading, its content, and its footer with back and next. Enter in a field goes
 * next, as the next button does, once every field of the step can be read.
 */
export function WizardStep({
  title,
  subtitle,
  children,
  onBack,
  backLabel,
  onNext,
  nextLabel,
  nextDisabled,
  busy,
}: WizardStepProps) {
  const { t } = useTranslation();
  const goNext = (form: HTMLFormElement) => {
    if (!onNext || busy || !checkFields(form) || nextDisabled) return;
    onNext();
  };
  return (
    <form
      noValidate
      className="flex flex-col gap-8"
      onSubmit={(e) => {
        // A dialog's own form inside the step (in a portal) reaches here too: not the step's.
        if (e.target !== e.currentTarget) return;
        e.preventDefault();
        goNext(e.currentTarget);
      }}
      onKeyDown={(e) => {
        // Enter in a field goes next even while the next button is off, so that a field it
        // cannot read says why; fields of a dialog over the step are not the step's.
        if (e.key !== 'Enter' || !(e.target instanceof HTMLInputElement) || !e.currentTarget.contains(e.target)) return;
        e.preventDefault();
        goNext(e.currentTarget);
      }}
    >
      <div className="flex flex-col gap-3 text-center">
        <h1 className="text-3xl font-bold tracking-tight text-primary">{title}</h1>
        {subtitle && <p className="text-lg text-muted-foreground">{subtitle}</p>}
      </div>
      {children}
      {(onBack || onNext) && (
        <footer className="flex items-center justify-between gap-4 pt-2">
          {onBack ? (
            <Button type="button" variant="ghost" onClick={onBack} disabled={busy}>
              {backLabel ?? t('wizard.footer.prev')}
            </Button>
          ) : (
            <span />
          )}
          {onNext && (
            <Button type="submit" disabled={nextDisabled} loading={busy}>
              {nextLabel ?? t('wizard.footer.next')}
            </Button>
          )}
        </footer>
      )}
    </form>
  );
}
