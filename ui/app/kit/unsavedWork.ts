// Typed content that is not saved yet, wherever it is held: a dialog with typed text, a page
// edited as a copy and saved on demand. Each holder reports here while it holds some. The
// window's close asks her first while anything is held (windowClose.tsx), and the host holds the
// desktop's logout meanwhile, where the desktop lets it.
import { useEffect, useRef } from 'react';
import { invoke, isDesktopRuntime } from '../../host';
import { translate } from '../i18n';

interface Holder {
  /** Lets the held content go for good (a draft kept aside, say), when she chose to abandon it. */
  discard: () => Promise<void> | void;
}

const holders = new Set<Holder>();
let hostKnows = false;

function tellHost(): void {
  const held = holders.size > 0;
  if (held === hostKnows) return;
  hostKnows = held;
  if (!isDesktopRuntime()) return;
  invoke('window_unsaved_work', { held, reason: held ? translate('common.unsaved.reason') : '' }).catch((error) =>
    console.warn('[unsaved-work] the window was not told:', error),
  );
}

/** Whether any dialog or page holds typed content that is not saved. */
export function hasUnsavedWork(): boolean {
  return holders.size > 0;
}

/** Reports typed content held while `held` is true; `discard` runs when she abandons it on closing the window. */
export function useUnsavedWork(held: boolean, discard?: () => Promise<void> | void): void {
  const latest = useRef(discard);
  latest.current = discard;
  useEffect(() => {
    if (!held) return;
    const holder: Holder = { discard: () => latest.current?.() };
    holders.add(holder);
    tellHost();
    return () => {
      holders.delete(holder);
      tellHost();
    };
  }, [held]);
}

/** Lets every held content go; a holder that fails to is logged, the others still run. */
export async function discardUnsavedWork(): Promise<void> {
  await Promise.all(
    [...holders].map(async (holder) => {
      try {
        await holder.discard();
      } catch (error) {
        console.error('[unsaved-work] discard failed:', error);
      }
    }),
  );
}
