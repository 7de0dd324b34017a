// Benchmarks of the real window, printed as ratios against baselines measured in the same run:
//  (a) a trivial command's round trip through the WebKit bridge, against an in-page
//      Promise.resolve round trip and a postMessage echo in the same page;
//  (b) cold start of the program to its first rendered page, against a blank WebKitGTK window.
// Needs a display (run under Xvfb, e.g. `xvfb-run -a node bench/window.bench.mjs`).
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const root = resolve(new URL('..', import.meta.url).pathname);
const program = join(root, 'build/host/host/mira-bou');
const blank = join(root, 'build/host/bench/bench_blank_window');

const freePort = () =>
  new Promise((ok) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });

async function wd(base, method, path, body) {
  const r = await fetch(base + path, { method, headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body) });
  const j = await r.json();
  if (!r.ok) throw new Error(JSON.stringify(j.value));
  return j.value;
}

async function withSession(binary, fn) {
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
    const s = await wd(base, 'POST', '/session', { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } } });
    const session = `/session/${s.sessionId}`;
    // First paint: the page has loaded and rendered a frame.
    await wd(base, 'POST', `${session}/execute/async`, {
      script: "const done = arguments[0]; const check = () => (document.readyState === 'complete' && (document.querySelector('#root *') || !document.getElementById('root')) ? done(true) : setTimeout(check, 5)); check();",
      args: [],
    });
    const started = performance.now() - t0;
    const result = await fn(base, session, started);
    await fetch(base + session, { method: 'DELETE' });
    return result;
  } finally {
    driver.kill();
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

const bridgeCall = "() => window.__MIRABOU_IPC__.invoke('nope', {}).catch(() => 0)";
const echoCall = "() => window.webkit.messageHandlers.echo.postMessage('{}')";
const promiseCall = '() => Promise.resolve(1)';

const runs = 5;
const starts = { program: [], blank: [] };
let bridge, echo, promise;
for (let i = 0; i < runs; i++) {
  starts.blank.push(
    await withSession(blank, async (base, session, ms) => {
      if (i === 0) echo = await timeCalls(base, session, echoCall, 2000);
      return ms;
    }),
  );
  starts.program.push(
    await withSession(program, async (base, session, ms) => {
      if (i === 0) {
        bridge = await timeCalls(base, session, bridgeCall, 2000);
        promise = await timeCalls(base, session, promiseCall, 200000);
      }
      return ms;
    }),
  );
}
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const fmt = (x) => x.toFixed(2);
console.log(`bridge round trip: ${fmt(bridge.each * 1000)} µs = ${fmt(bridge.each / promise.each)}× an in-page Promise.resolve round trip, ${fmt(bridge.each / echo.each)}× a blank page's script-message echo`);
console.log(`bridge throughput: ${Math.round(bridge.perSecond)} calls/s = ${fmt(bridge.perSecond / echo.perSecond)}× the blank page's echo throughput`);
console.log(`cold start to first paint (median of ${runs}): program ${Math.round(median(starts.program))} ms, blank window ${Math.round(median(starts.blank))} ms, ratio ${fmt(median(starts.program) / median(starts.blank))}`);
