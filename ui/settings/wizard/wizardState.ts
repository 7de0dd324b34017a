// Where the first-run wizard stands, kept in two settings so that an interrupted wizard resumes
// at the last step it moved to, and a finished (or postponed) one never shows again.
import { getSettings, setSettings } from '../../db';

export const WIZARD_COMPLETED_KEY = 'wizard_completed';
export const WIZARD_CURRENT_STEP_KEY = 'wizard_current_step';
export const WIZARD_STEP_COUNT = 7;

export interface WizardState {
  completed: boolean;
  currentStep: number;
}

/** The leading decimal integer of the stored text when it is a step, else step 1. */
export function parseWizardStep(stored: string | null): number {
  const step = Number.parseInt(stored ?? '', 10);
  return step >= 1 && step <= WIZARD_STEP_COUNT ? step : 1;
}

export async function loadWizardState(): Promise<WizardState> {
  const [completed, step] = await Promise.all([getSettings(WIZARD_COMPLETED_KEY), getSettings(WIZARD_CURRENT_STEP_KEY)]);
  return { completed: completed === 'true', currentStep: parseWizardStep(step) };
}

export function saveWizardStep(step: number): Promise<void> {
  return setSettings(WIZARD_CURRENT_STEP_KEY, String(step));
}

export function markWizardCompleted(): Promise<void> {
  return setSettings(WIZARD_COMPLETED_KEY, 'true');
}
