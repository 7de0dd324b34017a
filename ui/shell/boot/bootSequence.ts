import { makeMissingThumbnails } from '../../photos';
import { isDesktopRuntime } from '../../host';
import { ensureDefaultProfil } from '../../day';
import { selfTestDb } from '../../db';
import { useCategoriesMaterielStore, useThemesMaterielStore } from '../../material';
import { OnboardingWizard, loadWizardState } from '../../settings';
import { adoptRestoredDatabase, loadSyncRunner } from '../../sync';
import { startPhotoRetentionPurge } from '../../momentPhotos';
import { startReportFontsLoading } from '../../reports';
import { loadUpdateCheck } from '../../updates';
import { useAppStore } from '../appStore';
import { ApplicationScreen, Overlays, loadApplication } from './screensOnDemand';
import { expectsApplication } from './firstScreenHint';
import { connectDomains } from './wiring';

/** Message of the failure when the page is opened outside the desktop host. */
export const RUNTIME_MISSING_MESSAGE =
  'Runtime mira-bou absent — cette page (index.html) est l\'entrée de l\'application desktop et doit être ouverte via le binaire Mirabou. Pour la version PWA mobile, ouvrez pwa.html ou utilisez `npm run dev:pwa`.';

export interface BootOutcome {
  wizardCompleted: boolean;
  /** The wizard step to open at while it is not completed. */
  startStep: number;
}

/**
 * The awaited steps of the boot; the first failure ends it. Screens read the material themes and
 * categories from their stores, so both are filled before the first one shows; the background
 * tasks start after them.
 */
export async function runBootSequence(): Promise<BootOutcome> {
  if (!isDesktopRuntime()) throw new Error(RUNTIME_MISSING_MESSAGE);
  connectDomains();
  // The database's opening is asked for first (on a first start the host applies the migrations
  // meanwhile); the code of the screen the last start led to is read while it is under way: the
  // screen the window opens at (today's, usually), or the wizard. Read before, that code would
  // hold up the page's first render, and the boot with it.
  const opening = selfTestDb();
  const expectApp = expectsApplication();
  const early = readFirstScreenAhead(expectApp);
  await opening;
  // A restore killed after its swap left the other computer's device id in place.
  await adoptRestoredDatabase().catch((e: unknown) => console.error('[restore] device id not taken over:', e));
  // The reads that follow go out together: the host answers them in turn on its one connection,
  // and the boot waits once for all of them instead of a round trip each. Any failure still ends
  // the boot with nothing applied.
  const [wizard] = await Promise.all([
    loadWizardState(),
    useThemesMaterielStore.getState().refresh(),
    useCategoriesMaterielStore.getState().refresh(),
  ]);
  // A guess that proved wrong is mended here, while the boot still talks to the database.
  const firstPage = wizard.completed === expectApp ? early : readFirstScreenAhead(wizard.completed);
  if (wizard.completed) await ensureDefaultDay();
  await firstPage;
  afterFirstPaint(startBackgroundTasks);
  return { wizardCompleted: wizard.completed, startStep: wizard.currentStep };
}

/**
 * Starts reading the code of the screen a start leads to (by default the one the last start led
 * to): the application's frame with the page the window opens at, or the first-run wizard, and
 * what sits above either. Reading twice reads once. Never fails: a screen not read ahead is read
 * as it shows.
 */
export function readFirstScreenAhead(application = expectsApplication()): Promise<unknown> {
  const overlays = Overlays.preload().catch((e: unknown) => console.warn('[boot] toasts not read ahead:', e));
  const screen = application
    ? // Read through the screen itself, so that it renders at once rather than suspending.
      Promise.all([loadApplication(), ApplicationScreen.preload()]).then(
        ([app]) => app.preloadPages(window.location.pathname),
        (e: unknown) => console.warn('[boot] application not read ahead:', e),
      )
    : OnboardingWizard.preload().catch((e: unknown) => console.warn('[boot] wizard not read ahead:', e));
  return Promise.all([overlays, screen]);
}

/**
 * Runs `task` once the screen the boot leads to has been drawn: started at once, the background
 * work (the report's PDF module above all, a large script to read) would hold up that first frame.
 * The state the boot sets renders before the next frame, so the frame after it shows the screen.
 */
function afterFirstPaint(task: () => void): void {
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    task();
  };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(start, 0));
  // A window that is not shown draws no frame; its background work starts all the same.
  setTimeout(start, 1000);
}

/** Work the boot starts and never waits for; none of it can reach the error screen. */
function startBackgroundTasks(): void {
  // Photos of the moment are kept 30 days; the purge runs once per start, its writes kept out of
  // the way of the boot's reads.
  startPhotoRetentionPurge();
  startReportFontsLoading();
  // The start-up check never fails; only loading its module can.
  loadUpdateCheck()
    .then((m) => m.checkForUpdateAtStartup())
    .then((update) => {
      if (update) useAppStore.getState().setPendingUpdate(update);
    })
    .catch((e) => console.info('[update-check] skipped:', e));
  // Never fails; without a stored connection it ends after one read of the database. Only reading
  // its module can fail.
  loadSyncRunner()
    .then((m) => m.runSyncIfConnected())
    .catch((e: unknown) => console.error('[sync] run not started:', e));
  // Photos stored before thumbnails existed, or put back by a restore, get theirs; never fails.
  void makeMissingThumbnails();
  // The application's code, ready for the moment the wizard ends (already read on a start that led to it).
  void readFirstScreenAhead(true);
  // The report copies' catch-up waits for the today screen to show its day (it starts it).
}

/**
 * The today and planning screens need a day profile; one that could not be built now is built
 * again by the next boot or the hours section, so a failure here does not stop the start.
 */
export async function ensureDefaultDay(): Promise<void> {
  try {
    await ensureDefaultProfil();
  } catch (error) {
    console.error('[boot] default day profile not built:', error);
  }
}

/** The line shown on the boot error screen: "Type: message", or the failure value as text. */
export function technicalLine(failure: unknown): string {
  if (failure instanceof Error) return `${failure.name}: ${failure.message}`;
  return String(failure);
}
