// The plain WebDriver HTTP calls the real-window tests and benchmarks drive the program with.
import { createServer } from 'node:net';

export function freePort() {
  return new Promise((ok) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

export async function wd(base, method, path, body) {
  const r = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    // A driver that never answers fails the caller instead of holding the whole run.
    signal: AbortSignal.timeout(120_000),
  });
  const json = await r.json();
  if (!r.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value ?? json)}`);
  return json.value;
}

// Waits on a state of the window or its processes. The bound only ends a check that will not
// pass: a loaded machine takes many times the usual second to start, draw and answer.
export async function waitFor(fn, ms = 60_000) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
    } catch {
      // not ready yet: tried again until the time is up
    }
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 200));
  }
}
