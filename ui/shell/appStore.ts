import { create } from 'zustand';

/** Application state set by the boot and by the first-run wizard. */
export interface AppState {
  ready: boolean;
  setReady: (ready: boolean) => void;
  wizardCompleted: boolean;
  setWizardCompleted: (completed: boolean) => void;
}

export const useAppStore = create<AppState>((set) => ({
  ready: false,
  setReady: (ready) => set({ ready }),
  wizardCompleted: false,
  setWizardCompleted: (wizardCompleted) => set({ wizardCompleted }),
}));
