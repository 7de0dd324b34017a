// Fields saved without a button: a value is saved after a short pause in the typing, when the field
// is left, when its page goes away, and before the window closes. The host asks the page to finish
// these saves before it lets the window go (`flushPendingSaves` under `window.__MIRABOU_FLUSH__`):
// a save is several round trips to the database, which a closing page would cut short.
import { useCallback, useEffect, useRef, useState } from 'react';

/** The pause in the typing after which a field saves what it holds. */
export const AUTOSAVE_DELAY_MS = 700;

/** "idle" before any save, "saving" while one runs, "saved" once the last one landed, "failed" when it did not. */
export type SaveState = 'idle' | 'saving' | 'saved' | 'failed';

const flushers = new Set<() => Promise<void>>();

/** Saves at once every value still waiting for its pause; settles once they are all stored (or failed). */
export async function flushPendingSaves(): Promise<void> {
  await Promise.all([...flushers].map((flush) => flush()));
}

declare global {
  interface Window {
    __MIRABOU_FLUSH__?: () => Promise<void>;
  }
}

/**
 * Saves what is waiting when the page is hidden or left, and offers the host the way to wait for
 * those saves before closing the window. Called once at start-up; answers the way to undo it.
 */
export function installSaveOnLeave(): () => void {
  const flush = () => void flushPendingSaves();
  const onVisibility = () => {
    if (document.visibilityState === 'hidden') flush();
  };
  window.addEventListener('pagehide', flush);
  window.addEventListener('beforeunload', flush);
  document.addEventListener('visibilitychange', onVisibility);
  window.__MIRABOU_FLUSH__ = flushPendingSaves;
  return () => {
    window.removeEventListener('pagehide', flush);
    window.removeEventListener('beforeunload', flush);
    document.removeEventListener('visibilitychange', onVisibility);
    delete window.__MIRABOU_FLUSH__;
  };
}

/**
 * For a field that keeps its own pause before saving: `flush` saves at once what is waiting, and
 * runs too when the page is hidden or left and before the window closes.
 */
export function useSaveOnLeave(flush: () => Promise<void>): void {
  const latest = useRef(flush);
  latest.current = flush;
  useEffect(() => {
    const run = () => latest.current();
    flushers.add(run);
    return () => {
      flushers.delete(run);
    };
  }, []);
}

export interface AutosaveOptions<T> {
  /** What the field holds now. */
  value: T;
  /** What is stored; a new stored value (a reload) is taken as saved. */
  stored: T;
  /** Stores a value; answers whether it was stored (a failure is reported by the caller). */
  save: (value: T) => Promise<boolean>;
  delay?: number;
}

/**
 * Saves `value` once it has stayed unchanged for the pause, and at once on `flush` (the field left,
 * the page gone, the window closing). A value equal to the one last saved is not sent again; a
 * value that failed is sent again at the next pause or flush.
 */
export function useAutosave<T>({ value, stored, save, delay = AUTOSAVE_DELAY_MS }: AutosaveOptions<T>) {
  const [state, setState] = useState<SaveState>('idle');
  const latest = useRef({ value, save });
  latest.current = { value, save };
  // The value the store holds once the saves sent so far land.
  const sent = useRef(stored);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const running = useRef<Promise<void>>(Promise.resolve());
  const inFlight = useRef(0);
  const mounted = useRef(true);

  useEffect(() => {
    sent.current = stored;
  }, [stored]);

  const flush = useCallback((): Promise<void> => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    // One save at a time, in the order typed: a later value never lands under an earlier one.
    running.current = running.current.then(async () => {
      const { value: current, save: store } = latest.current;
      if (Object.is(current, sent.current)) return;
      const before = sent.current;
      sent.current = current;
      if (mounted.current) setState('saving');
      inFlight.current += 1;
      const ok = await store(current)
        .catch(() => false)
        .finally(() => {
          inFlight.current -= 1;
        });
      if (!ok && Object.is(sent.current, current)) sent.current = before;
      if (mounted.current) setState(ok ? 'saved' : 'failed');
    });
    return running.current;
  }, []);

  useEffect(() => {
    if (Object.is(value, sent.current)) return;
    // The mark says "saved" only of what is on screen: a new change waits for its own save.
    setState((s) => (s === 'saved' ? 'idle' : s));
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => void flush(), delay);
  }, [value, delay, flush]);

  useEffect(() => {
    mounted.current = true;
    flushers.add(flush);
    return () => {
      // Leaving the page within the program: what is waiting is saved now.
      mounted.current = false;
      flushers.delete(flush);
      void flush();
    };
  }, [flush]);

  /** Whether a value typed here still waits for its save, or its save is under way. */
  const waiting = useCallback(
    () => timer.current !== null || inFlight.current > 0 || !Object.is(latest.current.value, sent.current),
    [],
  );

  return { state, flush, waiting };
}
