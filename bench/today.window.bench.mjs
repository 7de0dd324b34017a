// The today screen in the real window, on a three-year data folder against the same set-up without
// history (goal: at most 1.2×), from the click on its menu entry to settled. Each visit starts the
// program on the data folder, opens it on the help page and lets it settle there, so the program's
// boot is on neither side; the sides are interleaved and their medians compared.
// "Settled": today's content is shown, the page has not changed for half a second, its pictures
// in view are loaded, and the database answers a trivial query (work still queued there, such as a
// start-up task, holds it up and counts).
// Called by bench/pages.pwbench.ts on its fixtures; alone, on two data folders kept by it
// (MB_KEEP_FIXTURE=1): xvfb-run -a node bench/today.window.bench.mjs <three-year home> <no-history home>
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { processTree } from '../e2e/harness/processes.mjs';
import { freePort, waitFor, wd } from '../e2e/harness/webdriver.mjs';
import { interleaved, verdict } from './verdict.mjs';

const root = resolve(new URL('..', import.meta.url).pathname);
const program = join(root, 'build/host/host/mira-bou');
const QUIET_MS = 500;

// In the page: waits until `text` shows (when given), nothing has changed for QUIET_MS and the
// pictures are loaded, then until the database answers; `click` names a link clicked first.
// Answers the time from the start (the click) to settled, in milliseconds.
const settleScript = `
  const [text, click, quiet] = arguments;
  const done = arguments[arguments.length - 1];
  let changed = performance.now();
  const observer = new MutationObserver(() => { changed = performance.now(); });
  // The body only: the window sets a style on the root element now and then, which is no change of the screen.
  observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  const start = performance.now();
  if (click) [...document.querySelectorAll('a')].find((a) => a.textContent.trim() === click).click();
  let shown = text ? null : start;
  const probe = () => window.__MIRABOU_IPC__.invoke('plugin:sql|select', { db: 'sqlite:mirabou.db', query: 'SELECT 1 AS one', values: [] });
  const check = async () => {
    if (shown === null && document.body.textContent.includes(text)) shown = performance.now();
    // A lazy picture below the fold is not loaded until scrolled to: not waited for.
    const below = (i) => i.loading === 'lazy' && i.getBoundingClientRect().top >= window.innerHeight;
    const still = performance.now() - changed >= quiet && [...document.images].every((i) => i.complete || below(i));
    if (shown !== null && still) {
      const asked = performance.now();
      await probe();
      const waited = performance.now() - asked;
      if (performance.now() - changed >= quiet) {
        observer.disconnect();
        return done(Math.max(shown, changed) + waited - start);
      }
    }
    setTimeout(check, 20);
  };
  check();`;

// Starts the program on `home` through WebDriver and answers its session, once it shows a button.
async function startProgram(home) {
  const port = await freePort();
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const stop = async () => {
    const pids = [driver.pid, ...processTree(driver.pid).map((p) => p.pid)];
    driver.kill();
    await waitFor(() => pids.every((pid) => !existsSync(`/proc/${pid}`)), 30_000).catch(() => undefined);
  };
  try {
    await waitFor(() => fetch(`${base}/status`).then((r) => r.ok, () => false), 30_000);
    const s = await wd(base, 'POST', '/session', { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: ['--automation'] } } } });
    const session = `/session/${s.sessionId}`;
    // A loaded machine takes many seconds to settle a screen: more than the default script bound.
    await wd(base, 'POST', `${session}/timeouts`, { script: 110_000 });
    const run = (script, args = []) => wd(base, 'POST', `${session}/execute/sync`, { script, args });
    const runAsync = (script, args = []) => wd(base, 'POST', `${session}/execute/async`, { script, args });
    await waitFor(() => run("return document.querySelector('#root button') !== null"), 120_000);
    return { base, session, run, runAsync, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// One visit: the program opened on the help page (a new page load, so the today screen has not
// been shown in it), settled there, then today's menu entry clicked. Answers click to settled.
async function visitToday(home) {
  const window = await startProgram(home);
  try {
    const origin = await window.run('return window.location.origin');
    await wd(window.base, 'POST', `${window.session}/url`, { url: `${origin}/aide` });
    await waitFor(() => window.run("return [...document.querySelectorAll('a')].some((a) => a.textContent.trim() === \"aujourd'hui\")"), 120_000);
    await window.runAsync(settleScript, ['', '', 2 * QUIET_MS]);
    return await window.runAsync(settleScript, ['matériel à préparer', "aujourd'hui", QUIET_MS]);
  } finally {
    await wd(window.base, 'DELETE', window.session).catch(() => undefined);
    await window.stop();
  }
}

/** Prints today's figure in the real window; `runs` visits of each side, interleaved. */
export async function todayInWindow(threeYears, noHistory, runs = 5) {
  await visitToday(noHistory); // the disk cache of the files, on both sides alike
  const { measured, baseline } = await interleaved(runs, () => visitToday(noHistory), () => visitToday(threeYears));
  console.log(
    `[bench] today screen in the real window, click to settled, three years / no history: ${verdict(measured / baseline, 1.2)} (${(measured / 1000).toFixed(2)} s against ${(baseline / 1000).toFixed(2)} s)`,
  );
}

if (process.argv[1] && resolve(process.argv[1]) === resolve(new URL(import.meta.url).pathname)) {
  const [threeYears, noHistory] = process.argv.slice(2);
  if (!threeYears || !noHistory) {
    console.error('usage: node bench/today.window.bench.mjs <three-year home> <no-history home>');
    process.exit(2);
  }
  await todayInWindow(threeYears, noHistory);
}
