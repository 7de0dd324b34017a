// Long lists in the real window: the material page and the children's page with 300 items
// against the same page with 30, from the click on the page's link to the page settled (its
// items shown and no change to the page for a while). One program on one data folder: before
// each visit the library is refilled with 30 or 300 items, the two sizes in turn, so a change in
// the machine's load touches both alike; each side of a pair is the median of three visits. Every
// pair is printed; the goal holds when every pair stays at most 1.5×.
// Needs a display (run under Xvfb, e.g. `xvfb-run -a node bench/lists.window.bench.mjs`; `make bench`).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { processTree } from '../e2e/harness/processes.mjs';
import { freePort, waitFor, wd } from '../e2e/harness/webdriver.mjs';
import { fmt, median, verdict } from './verdict.mjs';

const root = resolve(new URL('..', import.meta.url).pathname);
const program = join(root, 'build/host/host/mira-bou');
const PAIRS = Number(process.env.MB_BENCH_PAIRS ?? 10);
const VISITS = 3;
const GOAL = 1.5;
const SIZES = [30, 300];
// The page counts as settled once nothing on it has changed for this long.
const QUIET_MS = 400;

// Rows made by SQLite itself: a counter from 1 to n.
const counter = (n) => `WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < ${Number(n)})`;
const THEMES = "json_array(CASE n % 4 WHEN 0 THEN 'langage' WHEN 1 THEN 'creatif' WHEN 2 THEN 'nature' ELSE 'musical' END)";

const PAGES = [
  {
    name: 'material page',
    path: '/materiel',
    fill: (n) => [
      'DELETE FROM materiel',
      `INSERT INTO materiel (nom, photo_path, themes_json, categories_json, lieu, est_disponible, date_creation)
       ${counter(n)} SELECT 'objet ' || n, NULL, ${THEMES}, '[]', 'interieur', 1, '2024-01-01T08:00:00.000Z' FROM k`,
    ],
  },
  {
    name: "children's page",
    path: '/enfants',
    fill: (n) => [
      'DELETE FROM enfants',
      `INSERT INTO enfants (prenom, date_naissance, jours_presence_json, date_creation)
       ${counter(n)} SELECT 'enfant ' || n, '2023-05-12', '["lundi","mardi","jeudi"]', '2024-01-01T08:00:00.000Z' FROM k`,
    ],
  },
];

// Runs SQL statements one after another through the page's own bridge.
const sqlScript = `const done = arguments[arguments.length - 1];
  const ipc = window.__MIRABOU_IPC__; const db = 'sqlite:mirabou.db';
  (async () => { for (const query of arguments[0]) await ipc.invoke('plugin:sql|execute', { db, query, values: [] }); })()
    .then(() => done(null), (e) => done(String(e)));`;

// Clicks the link to `path` and answers the milliseconds until the page settled: `ready` holds
// and no change has reached the page for QUIET_MS; the time is taken at the frame that follows
// the last change.
const visitScript = `const [path, count, quiet] = arguments; const done = arguments[arguments.length - 1];
  const main = document.querySelector('[data-app-main]');
  // The page's header counts its items: the count shown is the one filled in.
  const counted = new RegExp('(^|[^0-9])' + count + '([^0-9]|$)');
  const ready = () => location.pathname === path && main.querySelector('li') && counted.test(main.querySelector('header p')?.textContent ?? '');
  let last = performance.now();
  let painted = last;
  const observer = new MutationObserver(() => {
    last = performance.now();
    requestAnimationFrame(() => { painted = performance.now(); });
  });
  observer.observe(document.body, { childList: true, subtree: true, attributes: true, characterData: true });
  const start = performance.now();
  document.querySelector('[data-app-sidebar] a[href="' + path + '"]').click();
  const check = () => {
    if (ready() && performance.now() - last >= quiet) {
      observer.disconnect();
      done({ ms: Math.max(painted, last) - start, drawn: main.querySelectorAll('li').length });
    } else setTimeout(check, 20);
  };
  check();`;

// The other page visited in between, so that each visit mounts the page afresh.
const leaveScript = `const done = arguments[arguments.length - 1];
  document.querySelector('[data-app-sidebar] a[href="/aide"]').click();
  const check = () => (location.pathname === '/aide' && document.querySelector('[data-app-main] h1') ? done(true) : setTimeout(check, 20));
  check();`;

async function waitGone(pids) {
  for (let i = 0; i < 200 && pids.some((pid) => existsSync(`/proc/${pid}`)); i++) await new Promise((r) => setTimeout(r, 50));
}

const home = mkdtempSync(join(tmpdir(), 'mirabou-lists-bench-'));
for (const d of ['config', 'data', 'cache']) mkdirSync(join(home, d));
const port = await freePort();
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') };
const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
const base = `http://127.0.0.1:${port}`;
let session;
try {
  await waitFor(() => fetch(`${base}/status`).then((r) => r.ok));
  const created = await wd(base, 'POST', '/session', { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: ['--automation'] } } } });
  session = `/session/${created.sessionId}`;
  const sync = (script, args = []) => wd(base, 'POST', `${session}/execute/sync`, { script, args });
  const run = (script, args = []) => wd(base, 'POST', `${session}/execute/async`, { script, args });
  // A fresh data folder opens the first-run wizard; its header's one button leaves it for later.
  await waitFor(() => sync("return document.querySelector('[role=progressbar]') !== null"));
  await sync("document.querySelector('header button').click()");
  await waitFor(() => sync("return document.querySelector('[data-app-sidebar]') !== null"));

  for (const page of PAGES) {
    const times = Object.fromEntries(SIZES.map((n) => [n, []]));
    const ratios = [];
    // One visit of each size first, untimed: the page's code and the fonts are loaded by then.
    for (const n of [...SIZES, ...SIZES]) {
      const failed = await run(sqlScript, [page.fill(n)]);
      if (failed) throw new Error(`${page.name}: filling ${n} items failed: ${failed}`);
      await run(leaveScript);
      await run(visitScript, [page.path, n, QUIET_MS]);
    }
    for (let i = 0; i < PAIRS; i++) {
      // A pair is VISITS visits of each size, in turn, the order flipping from one to the next so
      // that neither size always follows the other; each side of the pair is the median of its visits.
      const visits = Object.fromEntries(SIZES.map((n) => [n, []]));
      let drawn = 0;
      for (let v = 0; v < VISITS; v++) {
        for (const n of (i + v) % 2 === 0 ? SIZES : [...SIZES].reverse()) {
          await run(sqlScript, [page.fill(n)]);
          await run(leaveScript);
          const visit = await run(visitScript, [page.path, n, QUIET_MS]);
          visits[n].push(visit.ms);
          if (n === 300) drawn = visit.drawn;
        }
      }
      const [small, large] = SIZES.map((n) => median(visits[n]));
      times[30].push(small);
      times[300].push(large);
      ratios.push(large / small);
      console.log(`${page.name}, pair ${i + 1}: 300 items ${Math.round(large)} ms (${drawn} drawn), 30 items ${Math.round(small)} ms: ${fmt(large / small)}×`);
    }
    console.log(
      `${page.name}, click to settled, 300 items / 30 items: median ${fmt(median(ratios))}× (${Math.round(median(times[300]))} ms / ${Math.round(median(times[30]))} ms), ` +
        `worst pair ${verdict(Math.max(...ratios), GOAL)}`,
    );
  }
  await fetch(base + session, { method: 'DELETE' });
} finally {
  const pids = [driver.pid, ...processTree(driver.pid).map((p) => p.pid)];
  driver.kill();
  await waitGone(pids);
  rmSync(home, { recursive: true, force: true, maxRetries: 5 });
}
