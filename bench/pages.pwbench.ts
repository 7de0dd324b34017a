// The screens on a large library, as ratios measured in the same run:
//  - the material page with 300 items, first visit to settled, against the same page with 30
//    (goal: at most 1.5×);
//  - the today screen on a three-year data folder (photos of the moment included) against the same
//    set-up without history, from the click on its menu entry to settled (goal: at most 1.2×): the
//    program has started and settled on another page first, so its boot is on neither side; in
//    Chromium through the test bridge, then in the real window (bench/today.window.bench.mjs).
// "Settled": the screen's content is shown and no request (database calls and pictures
// included) has been under way for half a second. Each visit is a new browser context on a new
// program, so nothing is cached; the cases are interleaved, and the medians compared.
// Run with `make bench`, or: MB_ROOT=$PWD TZ=Europe/Paris npx playwright test --config bench/playwright.config.ts
import { rmSync } from 'node:fs';
import type { Browser, Locator, Page } from '@playwright/test';
import { startBridge, test } from '../e2e/bridge';
import { interleaved, verdict } from './verdict.mjs';
import { NO_HISTORY, THREE_YEARS, makeScaleFixture } from './scaleFixture';
import { todayInWindow } from './today.window.bench.mjs';

const REPETITIONS = 5;
const QUIET_MS = 500;

/** Counts the page's requests under way and tells when it has been quiet for QUIET_MS. */
function watchRequests(page: Page) {
  let inFlight = 0;
  let lastActivity = performance.now();
  page.on('request', () => {
    inFlight += 1;
    lastActivity = performance.now();
  });
  const done = () => {
    inFlight -= 1;
    lastActivity = performance.now();
  };
  page.on('requestfinished', done);
  page.on('requestfailed', done);
  return {
    /** Waits until nothing has been under way for QUIET_MS; answers when the last request ended. */
    async settled(): Promise<number> {
      while (inFlight > 0 || performance.now() - lastActivity < QUIET_MS) await page.waitForTimeout(50);
      return lastActivity;
    },
  };
}

/**
 * Time to settled of a visit to `path`: loaded cold (the program's boot included), or, with `from`,
 * from the click on `from.link` once the program has settled on `from.path`.
 */
async function timeToSettled(
  browser: Browser,
  home: string,
  path: string,
  ready: (page: Page) => Locator,
  from?: { path: string; link: (page: Page) => Locator; shown: (page: Page) => Locator },
): Promise<number> {
  const bridge = await startBridge(home);
  const context = await browser.newContext();
  try {
    await context.addCookies([{ name: 'mb_bridge', value: bridge.token, url: bridge.url }]);
    const page = await context.newPage();
    const requests = watchRequests(page);
    let start = performance.now();
    if (from) {
      await page.goto(`${bridge.url}${from.path}`);
      await from.shown(page).waitFor({ timeout: 120_000 });
      await requests.settled();
      start = performance.now();
      await from.link(page).click();
    } else {
      await page.goto(`${bridge.url}${path}`);
    }
    await ready(page).waitFor({ timeout: 120_000 });
    const shown = performance.now();
    return Math.max(shown, await requests.settled()) - start;
  } finally {
    await context.close();
    await bridge.stop();
  }
}

interface Comparison {
  label: string;
  goal: number;
  path: string;
  /** The data folder measured and its name, then the baseline's. */
  sides: [{ home: string; name: string }, { home: string; name: string }];
  /** What shows once the screen has its content. */
  ready: (page: Page) => Locator;
  /** Reached by a click from another page rather than loaded cold. */
  from?: Parameters<typeof timeToSettled>[4];
}

async function compare(browser: Browser, { label, goal, path, sides, ready, from }: Comparison): Promise<void> {
  await timeToSettled(browser, sides[1].home, path, ready, from); // fonts, disk cache of the files
  const visit = (home: string) => () => timeToSettled(browser, home, path, ready, from);
  const { measured: m, baseline: b } = await interleaved(REPETITIONS, visit(sides[1].home), visit(sides[0].home));
  console.log(
    `[bench] ${label}: ${verdict(m / b, goal)} (${(m / 1000).toFixed(2)} s ${sides[0].name} against ${(b / 1000).toFixed(2)} s ${sides[1].name})`,
  );
}

test('material page and today screen on a large library', async ({ browser }) => {
  const homes: string[] = [];
  const fixture = async (options: Parameters<typeof makeScaleFixture>[1]) => {
    const home = await makeScaleFixture(browser, options);
    homes.push(home);
    return home;
  };
  try {
    const threeYears = await fixture(THREE_YEARS);
    const noHistory = await fixture(NO_HISTORY);
    const thirty = await fixture({ history: false, materials: 30 });
    const comparisons: Comparison[] = [
      {
        label: 'material page, first visit to settled, 300 items / 30 items',
        goal: 1.5,
        path: '/materiel',
        sides: [{ home: noHistory, name: '300 items' }, { home: thirty, name: '30 items' }],
        ready: (page) => page.getByText(/^(300|30) objets disponibles$/),
      },
      {
        label: 'today screen, click to settled, three years / no history',
        goal: 1.2,
        path: '/',
        sides: [{ home: threeYears, name: 'three years' }, { home: noHistory, name: 'no history' }],
        ready: (page) => page.getByText('matériel à préparer', { exact: true }),
        from: {
          path: '/aide',
          shown: (page) => page.getByRole('link', { name: "aujourd'hui", exact: true }),
          link: (page) => page.getByRole('link', { name: "aujourd'hui", exact: true }),
        },
      },
    ];
    for (const comparison of comparisons) await compare(browser, comparison);
    // The same today comparison where she works: the real window, which needs a display.
    if (process.env.DISPLAY) await todayInWindow(threeYears, noHistory, REPETITIONS);
    else console.log('[bench] today screen in the real window: not measured, no display (run under xvfb-run)');
  } finally {
    if (!process.env.MB_KEEP_FIXTURE) for (const home of homes) rmSync(home, { recursive: true, force: true });
    else console.log(`[bench] fixtures kept: ${homes.join(' ')}`);
  }
});
