// A screen's load as the user sees it: it runs when the screen opens and again when its inputs
// change, a failure shows the translated toast (detail on the console under the tag, as for an
// action), and a refresh that fails says so instead of leaving an old screen without a word.
// An answer that arrives after a newer load started, or after the screen went, is dropped.
import { useCallback, useEffect, useRef, useState, type DependencyList, type Dispatch, type SetStateAction } from 'react';
import { translate } from '../i18n';
import { failureLine } from './useAction';
import { failureText } from './failureText';
import { toast } from './toast';

export interface LoadState<R> {
  /** What the last load that succeeded answered; undefined until one has. */
  value: R | undefined;
  /** Changes the held value in place, e.g. after an edit the screen has stored itself. */
  setValue: Dispatch<SetStateAction<R | undefined>>;
  /** True from the first render until the newest load ends. */
  loading: boolean;
  /** True when the last load failed (its toast has been shown). */
  failed: boolean;
  /** Loads again; answers whether this load's answer was taken. */
  reload: () => Promise<boolean>;
}

export interface LoadOptions {
  /** Names the screen and the load ("PlanningPage load") on the console. */
  tag: string;
  /** The text shown when the load fails; its `msg` is the failure told in the user's words. */
  errorKey: string;
}

/**
 * Loads with `load` when the screen opens and whenever `deps` change. The load comes first and
 * its inputs second, as for an effect, so that the linter's hooks rule checks the list (the hook
 * is named in its additional hooks): an input the load reads but the list lacks is an error.
 */
export function useLoad<R>(load: () => Promise<R>, deps: DependencyList, { tag, errorKey }: LoadOptions): LoadState<R> {
  const [value, setValue] = useState<R | undefined>(undefined);
  // Loading from the first render, before the first run has begun.
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const latest = useRef({ tag, errorKey, load });
  latest.current = { tag, errorKey, load };
  // Each load takes a number; only the newest one's answer is kept.
  const generation = useRef(0);
  const mounted = useRef(true);

  const reload = useCallback(async (): Promise<boolean> => {
    const mine = ++generation.current;
    const current = () => mounted.current && mine === generation.current;
    const { tag: t, errorKey: key, load: fn } = latest.current;
    setLoading(true);
    try {
      const answer = await fn();
      if (!current()) return false;
      setValue(() => answer);
      setFailed(false);
      return true;
    } catch (error) {
      console.error(failureLine(t), error);
      if (!current()) return false;
      setFailed(true);
      toast.error(translate(key, { msg: failureText(error) }));
      return false;
    } finally {
      // An older load ending leaves the newer one's state alone.
      if (current()) setLoading(false);
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    void reload();
    return () => {
      mounted.current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller's list, checked where the caller writes it
  }, deps);

  return { value, setValue, loading, failed, reload };
}
