import { create } from 'zustand';

export type WizardDirection = 'forward' | 'backward';

export interface WizardStoreState {
  currentStep: number;
  /** Which way the last move went: the next step slides in from that side. */
  direction: WizardDirection;
  goTo: (step: number, direction: WizardDirection) => void;
}

export const useWizardStore = create<WizardStoreState>((set) => ({
  currentStep: 1,
  direction: 'forward',
  goTo: (currentStep, direction) => set({ currentStep, direction }),
}));
