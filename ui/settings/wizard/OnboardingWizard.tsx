// The first-run wizard: seven steps that gather the essentials. Each step's values are saved by
// its own next button before the move; the step reached is saved after it, so an interrupted
// wizard resumes there. "Later" and the last step both end it for good.
import { useLayoutEffect } from 'react';
import { useAction } from '../../app/kit';
import { StepEnfants } from './StepEnfants';
import { StepBienvenue, StepHoraires, StepJours, StepPrenom, StepPret, StepThemes, type WizardNav } from './steps';
import { WizardFrame } from './WizardFrame';
import { WIZARD_STEP_COUNT, markWizardCompleted, saveWizardStep } from './wizardState';
import { useWizardStore, type WizardDirection } from './wizardStore';

export interface OnboardingWizardProps {
  /** The step to open at. */
  startAt?: number;
  /** Called once the wizard is finished or left. */
  onComplete?: () => void;
}

const STEPS = [StepBienvenue, StepPrenom, StepHoraires, StepJours, StepEnfants, StepThemes, StepPret];

export function OnboardingWizard({ startAt = 1, onComplete }: OnboardingWizardProps) {
  const currentStep = useWizardStore((s) => s.currentStep);
  const direction = useWizardStore((s) => s.direction);
  // A step's own save: when it fails the wizard stays on the step.
  const [runStepSave, busy] = useAction(
    { tag: 'wizard save', errorKey: 'wizard.saveError' },
    (save: () => Promise<void>) => save(),
  );
  const [runFinish] = useAction({ tag: 'wizard completion', errorKey: 'wizard.finishError' }, markWizardCompleted);

  // Before the first paint, so the wizard never flashes the store's previous step.
  useLayoutEffect(() => {
    useWizardStore.getState().goTo(startAt, 'forward');
  }, [startAt]);

  async function move(step: number, to: WizardDirection) {
    useWizardStore.getState().goTo(step, to);
    try {
      await saveWizardStep(step);
    } catch (error) {
      // The wizard then resumes at the step saved before, which is only a step back.
      console.warn('[wizard] step not saved:', error);
    }
  }

  const nav: WizardNav = {
    busy,
    async next(save) {
      if (save && !(await runStepSave(save)).ok) return;
      await move(Math.min(useWizardStore.getState().currentStep + 1, WIZARD_STEP_COUNT), 'forward');
    },
    async back() {
      await move(Math.max(useWizardStore.getState().currentStep - 1, 1), 'backward');
    },
    async finish() {
      if ((await runFinish()).ok) onComplete?.();
    },
  };

  const Step = STEPS[currentStep - 1] ?? StepBienvenue;
  return (
    <WizardFrame step={currentStep} direction={direction} onLater={() => void nav.finish()}>
      <Step nav={nav} />
    </WizardFrame>
  );
}
