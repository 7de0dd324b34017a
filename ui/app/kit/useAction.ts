// A page action as the user sees it: busy while it runs, a translated toast when it fails (the
// detail goes to the console under the action's tag, never into the toast), an optional one when it succeeds. The run
// function never rejects, so a caller cannot forget a failure; it learns the outcome instead.
import { useCallback, useRef, useState } from 'react';
import { translate, type TranslateOptions } from '../i18n';
import { failureText } from './failureText';
import { toast } from './toast';

export interface ActionOptions<R> {
  /**
   * The component and the action, e.g. "EnfantsListPage delete", whose failure is logged as
   * "[EnfantsListPage] delete failed:" (see `failureLine`).
   */
  tag: string;
  /** The text shown when the action fails. */
  errorKey: string;
  /**
   * Values for the failure's text, taken from the failure. Its `msg` is, unless given here, the
   * failure told in the user's words (`failureText`): never the host's raw text.
   */
  errorValues?: (error: unknown) => TranslateOptions;
  /**
   * A text of the failure's own that tells more than `errorKey`; an empty one (a failure with
   * nothing to say) leaves the translated `errorKey` in its place.
   */
  explainError?: (error: unknown) => string;
  /** "warning" for a failure that costs less than the action, e.g. a change shown but not stored. */
  errorKind?: 'error' | 'warning';
  /** How long the failure's toast stays, in ms; the toast area's default without it. */
  errorDuration?: number;
  /** The text shown when the action succeeds; nothing is shown without it. */
  successKey?: string;
  successValues?: (result: R) => TranslateOptions;
}

/**
 * The console line of a failed action: the tag's first word names the component in brackets, the
 * rest names the action, so every screen's failures read "[Component] action failed:".
 */
export function failureLine(tag: string): string {
  const space = tag.indexOf(' ');
  return space < 0 ? `[${tag}] failed:` : `[${tag.slice(0, space)}] ${tag.slice(space + 1)} failed:`;
}

export type ActionOutcome<R> = { ok: true; value: R } | { ok: false };

/** `[run, busy]`: `run` does the action and answers its outcome; `busy` is true while a run is under way. */
export function useAction<A extends unknown[], R>(
  options: ActionOptions<R>,
  action: (...args: A) => Promise<R>,
): [(...args: A) => Promise<ActionOutcome<R>>, boolean] {
  const [running, setRunning] = useState(0);
  // The latest options and action, so `run` keeps one identity across renders and still sees
  // the values of the render that called it.
  const latest = useRef({ options, action });
  latest.current = { options, action };

  const run = useCallback(async (...args: A): Promise<ActionOutcome<R>> => {
    const { options: o, action: act } = latest.current;
    setRunning((n) => n + 1);
    try {
      const value = await act(...args);
      if (o.successKey) toast.success(translate(o.successKey, o.successValues?.(value)));
      return { ok: true, value };
    } catch (error) {
      console.error(failureLine(o.tag), error);
      const text = o.explainError?.(error) || translate(o.errorKey, { msg: failureText(error), ...o.errorValues?.(error) });
      toast[o.errorKind ?? 'error'](text, o.errorDuration === undefined ? undefined : { duration: o.errorDuration });
      return { ok: false };
    } finally {
      setRunning((n) => n - 1);
    }
  }, []);

  return [run, running > 0];
}
