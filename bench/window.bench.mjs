// Benchmarks of the real window, printed as ratios against baselines measured in the same run:
//  (a) the round trip of a cheap real command through the WebKit bridge (a select of one settings
//      row through the SQL plugin), against an in-page Promise.resolve round trip and a
//      script-message echo in a blank page;
//  (b) cold start of the program on a fresh data folder to its first interactive screen, against
//      the same window showing a React page with one button (bench/react_page): what an engineer
//      would build with the same tools. Goal: at most 1.25×, median of starts taken in turn with
//      the page's. The blank WebKitGTK window's start is shown beside it for reference;
//  (c) the resident memory of all the program's processes (window, web and network processes)
//      once its first screen shows, against the blank window's. Goal: at most 1.2×.
// Needs a display (run under Xvfb, e.g. `xvfb-run -a node bench/window.bench.mjs`; `make bench`).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { build } from 'vite';
import { processTree, treeRssMiB } from '../e2e/harness/processes.mjs';
import { freePort, wd } from '../e2e/harness/webdriver.mjs';
import { fmt, median, verdict } from './verdict.mjs';

const root = resolve(new URL('..', import.meta.url).pathname);
const program = join(root, 'build/host/host/mira-bou');
const blank = join(root, 'build/host/bench/bench_blank_window');

// The React page as one classic script beside its HTML file, so the window opens it from disk.
async function buildReactPage() {
  const out = join(root, 'build/bench-react-page');
  await build({
    configFile: false,
    logLevel: 'warn',
    plugins: [react()],
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      outDir: out,
      emptyOutDir: true,
      lib: { entry: join(root, 'bench/react_page/main.jsx'), formats: ['iife'], name: 'page', fileName: () => 'page.js' },
    },
  });
  const html = '<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>React</title></head>' +
    '<body><div id="root"></div><script src="page.js"></script></body></html>';
  writeFileSync(join(out, 'index.html'), html);
  return join(out, 'index.html');
}

// Waits until every process of a run has ended, so that the next run starts cold and alone.
async function waitGone(pids) {
  for (let i = 0; i < 200 && pids.some((pid) => existsSync(`/proc/${pid}`)); i++) await new Promise((r) => setTimeout(r, 50));
}

// Ready when the page has loaded and shows something the user can act on: an enabled button of the
// program's first screen, or the blank page's paragraph.
const readyScript = `const done = arguments[0];
  const ready = () => document.readyState === 'complete' &&
    (document.getElementById('root') ? document.querySelector('#root button:not([disabled])') : document.querySelector('p'));
  const check = () => (ready() ? requestAnimationFrame(() => done(true)) : setTimeout(check, 5));
  check();`;

async function withSession(binary, fn, args = []) {
  const home = mkdtempSync(join(tmpdir(), 'mirabou-bench-'));
  for (const d of ['config', 'data', 'cache']) mkdirSync(join(home, d));
  const port = await freePort();
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') };
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  try {
    for (let i = 0; i < 100; i++) {
      if (await fetch(`${base}/status`).then((r) => r.ok, () => false)) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    const t0 = performance.now();
    const s = await wd(base, 'POST', '/session', { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } } } });
    const session = `/session/${s.sessionId}`;
    await wd(base, 'POST', `${session}/execute/async`, { script: readyScript, args: [] });
    const started = performance.now() - t0;
    // Memory once the first screen has settled.
    await new Promise((r) => setTimeout(r, 1500));
    const memory = treeRssMiB(driver.pid);
    const result = await fn(base, session, started, memory);
    await fetch(base + session, { method: 'DELETE' });
    return result;
  } finally {
    const pids = [driver.pid, ...processTree(driver.pid).map((p) => p.pid)];
    driver.kill();
    await waitGone(pids);
    rmSync(home, { recursive: true, force: true, maxRetries: 5 });
  }
}

// Mean time of one awaited call, over N calls one after another, and the rate of N concurrent calls.
const timeCalls = (base, session, call, n) =>
  wd(base, 'POST', `${session}/execute/async`, {
    script: `
      const done = arguments[0];
      const call = ${call};
      (async () => {
        const n = ${n};
        let t = performance.now();
        for (let i = 0; i < n; i++) await call();
        const each = (performance.now() - t) / n;
        t = performance.now();
        await Promise.all(Array.from({ length: n }, call));
        done({ each, perSecond: n / ((performance.now() - t) / 1000) });
      })();`,
    args: [],
  });

// The database is open once the first screen shows: the boot's own first call opened it.
const bridgeCall =
  "() => window.__MIRABOU_IPC__.invoke('plugin:sql|select', { db: 'sqlite:mirabou.db', query: 'SELECT value FROM settings WHERE key = $1', values: ['app_initialized_at'] })";
const echoCall = "() => window.webkit.messageHandlers.echo.postMessage('{}')";
const promiseCall = '() => Promise.resolve(1)';

const reactPage = await buildReactPage();
const runs = 7;
const starts = { program: [], blank: [], react: [] };
const memory = { program: [], blank: [] };
let bridge, echo, promise;
const startReact = () => withSession(blank, async (base, session, ms) => starts.react.push(ms), ['--page', reactPage]);
const startProgram = () =>
  withSession(program, async (base, session, ms, mib) => {
    if (!bridge) {
      const answer = await wd(base, 'POST', `${session}/execute/async`, { script: `(${bridgeCall})().then(arguments[0], (e) => arguments[0]('failed: ' + e))`, args: [] });
      if (!Array.isArray(answer) || answer.length !== 1) throw new Error(`the bridge's select did not answer one row: ${JSON.stringify(answer)}`);
      bridge = await timeCalls(base, session, bridgeCall, 2000);
      promise = await timeCalls(base, session, promiseCall, 200000);
    }
    starts.program.push(ms);
    memory.program.push(mib);
  });
for (let i = 0; i < runs; i++) {
  await withSession(blank, async (base, session, ms, mib) => {
    if (i === 0) echo = await timeCalls(base, session, echoCall, 2000);
    starts.blank.push(ms);
    memory.blank.push(mib);
  });
  // The program and the React page in turn, each going first every other round.
  if (i % 2 === 0) {
    await startReact();
    await startProgram();
  } else {
    await startProgram();
    await startReact();
  }
}
const ms = (values) => `${Math.round(median(values))} ms`;
console.log(`window benchmark (medians of ${runs} interleaved runs; ratios are the figures, absolute times are noise)`);
console.log(`bridge round trip of a real command (select of one settings row): ${fmt(bridge.each * 1000)} µs = ${fmt(bridge.each / promise.each)}× an in-page Promise.resolve round trip, ${fmt(bridge.each / echo.each)}× a blank page's script-message echo`);
console.log(`bridge throughput of that select: ${Math.round(bridge.perSecond)} calls/s = ${fmt(bridge.perSecond / echo.perSecond)}× the blank page's echo throughput`);
const startRatio = median(starts.program) / median(starts.react);
console.log(`cold start to the first interactive screen: program ${ms(starts.program)}, React one-button page ${ms(starts.react)}: ${verdict(startRatio, 1.25)}`);
console.log(`  per run, program / React page: ${starts.program.map((p, i) => fmt(p / starts.react[i])).join(' ')}`);
console.log(`  for reference, a blank WebKitGTK window: ${ms(starts.blank)}; program ${fmt(median(starts.program) / median(starts.blank))}×, React page ${fmt(median(starts.react) / median(starts.blank))}× the blank window`);
const memoryRatio = median(memory.program) / median(memory.blank);
console.log(`resident memory of all processes once the first screen shows: program ${Math.round(median(memory.program))} MiB, blank window ${Math.round(median(memory.blank))} MiB: ${verdict(memoryRatio, 1.2)}`);
