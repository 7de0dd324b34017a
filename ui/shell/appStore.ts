import { create } from 'zustand';
import type { UpdateInfo } from '../updates';

/** Application state set by the boot and by the first-run wizard. */
export interface AppState {
  ready: boolean;
  setReady: (ready: boolean) => void;
  wizardCompleted: boolean;
  setWizardCompleted: (completed: boolean) => void;
  /** A newer version found at start-up, held until the application shows and its dialog closes. */
  pendingUpdate: UpdateInfo | null;
  setPendingUpdate: (update: UpdateInfo | null) => void;
}

export const useAppStore = create<AppState>((set) => ({
  ready: false,
  setReady: (ready) => set({ ready }),
  wizardCompleted: false,
  setWizardCompleted: (wizardCompleted) => set({ wizardCompleted }),
  pendingUpdate: null,
  setPendingUpdate: (pendingUpdate) => set({ pendingUpdate }),
}));
