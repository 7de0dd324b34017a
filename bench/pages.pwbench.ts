// The screens on a large library, as ratios measured in the same run:
//  - the material page with 300 items, first visit to settled, against the same page with 30
//    (goal: at most 1.5×);
//  - the today screen, cold load to settled, on a three-year data folder against the same set-up
//    without history (goal: at most 1.2×).
// "Settled": the screen's content is shown and no request (database calls and pictures
// included) has been under way for half a second. Each visit is a new browser context on a new
// program, so nothing is cached; the cases are interleaved, and the medians compared.
// Run with `make bench`, or: MB_ROOT=$PWD TZ=Europe/Paris npx playwright test --config bench/playwright.config.ts
import { rmSync } from 'node:fs';
import type { Browser, Locator, Page } from '@playwright/test';
import { startBridge, test } from '../e2e/bridge';
import { NO_HISTORY, THREE_YEARS, makeScaleFixture } from './scaleFixture';

const REPETITIONS = 5;
const QUIET_MS = 500;

const median = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];

async function timeToSettled(browser: Browser, home: string, path: string, ready: (page: Page) => Locator): Promise<number> {
  const bridge = await startBridge(home);
  const context = await browser.newContext();
  try {
    await context.addCookies([{ name: 'mb_bridge', value: bridge.token, url: bridge.url }]);
    const page = await context.newPage();
    let inFlight = 0;
    let lastActivity = 0;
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
    const start = performance.now();
    await page.goto(`${bridge.url}${path}`);
    await ready(page).waitFor({ timeout: 120_000 });
    const shown = performance.now();
    while (inFlight > 0 || performance.now() - lastActivity < QUIET_MS) await page.waitForTimeout(50);
    return Math.max(shown, lastActivity) - start;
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
}

async function compare(browser: Browser, { label, goal, path, sides, ready }: Comparison): Promise<void> {
  const times = sides.map(() => [] as number[]);
  await timeToSettled(browser, sides[1].home, path, ready); // fonts, disk cache of the files
  for (let i = 0; i < REPETITIONS; i++) {
    for (const [s, side] of sides.entries()) times[s].push(await timeToSettled(browser, side.home, path, ready));
  }
  const [m, b] = times.map(median);
  console.log(
    `[bench] ${label}: ${(m / b).toFixed(2)}× (${(m / 1000).toFixed(2)} s ${sides[0].name} against ${(b / 1000).toFixed(2)} s ${sides[1].name}; goal at most ${goal}×)`,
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
        label: 'today screen, cold load to settled, three years / no history',
        goal: 1.2,
        path: '/',
        sides: [{ home: threeYears, name: 'three years' }, { home: noHistory, name: 'no history' }],
        ready: (page) => page.getByText('matériel à préparer', { exact: true }),
      },
    ];
    for (const comparison of comparisons) await compare(browser, comparison);
  } finally {
    if (!process.env.MB_KEEP_FIXTURE) for (const home of homes) rmSync(home, { recursive: true, force: true });
    else console.log(`[bench] fixtures kept: ${homes.join(' ')}`);
  }
});
