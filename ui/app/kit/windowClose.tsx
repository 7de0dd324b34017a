// The window's close, as the host asks the page for it (`window.__MIRABOU_CLOSE__`): the fields
// saved as they are typed finish their saves first; then, for the close button, a dialog or page
// that holds typed content makes the page put the program's own question ("abandonner vos
// modifications ?", "continuer" focused) instead of closing. The host keeps the window meanwhile;
// abandoning tells it to close (command `window_close`). A close that must not wait for her (a
// signal, the desktop's session ending) only saves.
import { useSyncExternalStore } from 'react';
import { invoke, isDesktopRuntime } from '../../host';
import { flushPendingSaves } from './autosave';
import { discardUnsavedWork, hasUnsavedWork } from './unsavedWork';

export type CloseMode = 'ask' | 'end';
export type CloseAnswer = 'close' | 'asking';

declare global {
  interface Window {
    __MIRABOU_CLOSE__?: (mode: CloseMode) => Promise<CloseAnswer>;
  }
}

let asking = false;
const listeners = new Set<() => void>();

function setAsking(next: boolean): void {
  asking = next;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** What the page answers the host's close: close now, or it is asking her first. */
export async function closeRequested(mode: CloseMode): Promise<CloseAnswer> {
  // A test may stand in for the saves; the page's own otherwise.
  await (window.__MIRABOU_FLUSH__ ?? flushPendingSaves)();
  if (mode === 'end' || !hasUnsavedWork()) return 'close';
  setAsking(true);
  return 'asking';
}

/** Offers the host the page's close. Called once at start-up; answers the way to undo it. */
export function installWindowClose(): () => void {
  window.__MIRABOU_CLOSE__ = closeRequested;
  return () => {
    delete window.__MIRABOU_CLOSE__;
  };
}

/** Whether the close is waiting on her answer; the component re-renders when it changes. */
export function useAskingToClose(): boolean {
  return useSyncExternalStore(subscribe, () => asking);
}

/** She keeps her work: the question goes and the window stays. */
export function keepWindowOpen(): void {
  setAsking(false);
}

/** She abandons her work: it is dropped and the window closes. */
export async function abandonAndClose(): Promise<void> {
  await discardUnsavedWork();
  setAsking(false);
  if (!isDesktopRuntime()) return;
  await invoke('window_close').catch((error) => console.error('[window-close] the window did not close:', error));
}
