import { Suspense, useLayoutEffect, useState } from 'react';
import { OnboardingWizard } from '../../settings';
import { useAppStore } from '../appStore';
import { ApplicationScreen, Overlays } from './screensOnDemand';
import { BootErrorScreen, LoadingScreen } from './BootScreens';
import { expectsApplication, rememberFirstScreen } from './firstScreenHint';
import { ensureDefaultDay, runBootSequence, technicalLine, type BootOutcome } from './bootSequence';

// Once per page load, even when React mounts the root twice in development.
let boot: Promise<BootOutcome> | undefined;

/** The wizard is done: her first day is built from the hours she gave before the app shows. */
async function completeWizard(): Promise<void> {
  await ensureDefaultDay();
  rememberFirstScreen(true);
  useAppStore.getState().setWizardCompleted(true);
}

/**
 * Runs the boot once, then shows the error screen, the first-run wizard, the application or the
 * loading line. When the previous start led to the application, its frame shows as soon as its
 * code is read, before the boot's database calls answer; its pages are held back until the boot
 * is done.
 */
export function AppRoot() {
  const ready = useAppStore((s) => s.ready);
  const wizardCompleted = useAppStore((s) => s.wizardCompleted);
  const [bootError, setBootError] = useState<string | null>(null);
  const [startStep, setStartStep] = useState(1);
  const [frameFirst] = useState(expectsApplication);

  // Started as the root mounts, before the browser draws the loading line: the boot's first calls
  // to the host are on their way while that frame is drawn.
  useLayoutEffect(() => {
    let cancelled = false;
    boot ??= runBootSequence();
    boot.then(
      ({ wizardCompleted: completed, startStep: step }) => {
        if (cancelled) return;
        const app = useAppStore.getState();
        rememberFirstScreen(completed);
        app.setWizardCompleted(completed);
        setStartStep(step);
        app.setReady(true);
      },
      (failure: unknown) => {
        console.error('[boot] failed:', failure);
        if (!cancelled) setBootError(technicalLine(failure));
      },
    );
    return () => {
      cancelled = true;
    };
  }, []);

  if (bootError !== null) return <BootErrorScreen technical={bootError} />;
  if (ready && !wizardCompleted) {
    return (
      <>
        {/* Its code is read during the boot; should that have failed, it is read again here. */}
        <Suspense fallback={<LoadingScreen />}>
          <OnboardingWizard startAt={startStep} onComplete={() => void completeWizard()} />
        </Suspense>
        <Suspense fallback={null}>
          <Overlays />
        </Suspense>
      </>
    );
  }
  if (ready || frameFirst) {
    return (
      <>
        {/* Its code is on its way since the boot began (`readFirstScreenAhead`). */}
        <Suspense fallback={<LoadingScreen />}>
          <ApplicationScreen />
        </Suspense>
        <Suspense fallback={null}>
          <Overlays />
        </Suspense>
      </>
    );
  }
  return <LoadingScreen />;
}
