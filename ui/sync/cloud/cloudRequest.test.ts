// Cloud requests against a local server that stalls: each ends within its bound, and a cycle's
// requests end at once when a disconnection stops it.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, expect, it } from 'vitest';
import { CloudAnswerTooLargeError, CloudTimeoutError, cloudFetch, inCloudCycle, setCloudRequestLimits, stopCloudCycle } from './cloudRequest';

let server: Server;
let base = '';
/** What "/endless" had sent when its client went away. */
let endlessSent: Promise<number>;
beforeAll(async () => {
  // "/silent" never answers; "/trickle" sends its headers and then stalls the body; "/ok" answers;
  // "/endless" sends 64 KiB chunks until its client goes away (at most 256 MiB).
  server = createServer((req, res) => {
    if (req.url === '/ok') res.end('fine');
    else if (req.url === '/trickle') {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      res.write('a');
    } else if (req.url === '/endless') {
      endlessSent = new Promise((done) => {
        const chunk = Buffer.alloc(64 * 1024, 7);
        let sent = 0;
        res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
        const more = () => {
          while (!res.destroyed && sent < 256 * 1024 * 1024) {
            sent += chunk.length;
            if (!res.write(chunk)) return void res.once('drain', more);
          }
          if (!res.destroyed) res.end();
          done(sent);
        };
        res.on('close', () => done(sent));
        more();
      });
    }
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  setCloudRequestLimits({ connectMs: 300, totalMs: 900 });
});
afterEach(() => setCloudRequestLimits({ connectMs: 300, totalMs: 900 }));
afterAll(async () => {
  setCloudRequestLimits();
  server.closeAllConnections();
  await new Promise((r) => server.close(r));
});

async function elapsed(work: () => Promise<unknown>): Promise<{ ms: number; error: unknown }> {
  const start = performance.now();
  const error = await work().then(() => null, (e: unknown) => e);
  return { ms: performance.now() - start, error };
}

// The body's bound leaves the headers time to come first on a loaded machine: it is the whole
// request's bound that this case shows. Without its bound neither request would ever end; the
// room above the bound is what a busy machine adds to the timer and the answer.
it.each([
  ['no answer at all', '/silent', { connectMs: 300, totalMs: 900 }, 300],
  ['an answer whose body stalls', '/trickle', { connectMs: 1000, totalMs: 1600 }, 1600],
])('%s ends within its bound', async (_case, path, limits, bound) => {
  setCloudRequestLimits(limits);
  const { ms, error } = await elapsed(() => cloudFetch(`${base}${path}`));
  expect(error).toBeInstanceOf(CloudTimeoutError);
  expect(ms).toBeGreaterThanOrEqual(bound - 50);
  expect(ms).toBeLessThan(bound + 5000);
});

it('stops reading an answer past its byte limit, whatever its size was said to be', async () => {
  setCloudRequestLimits({ connectMs: 5000, totalMs: 20_000, maxBytes: 1024 * 1024 });
  const error = await cloudFetch(`${base}/endless`).then(() => null, (e: unknown) => e);
  expect(error).toBeInstanceOf(CloudAnswerTooLargeError);
  expect(String(error)).toContain('1048576');
  // The connection was let go: the server could not send much beyond what the socket buffers hold.
  expect(await endlessSent).toBeLessThan(32 * 1024 * 1024);
});

it('answers with the body read', async () => {
  expect(await (await cloudFetch(`${base}/ok`)).text()).toBe('fine');
});

it('a disconnection ends the cycle\'s stalled request at once, and the ones it would start', async () => {
  setCloudRequestLimits({ connectMs: 60_000, totalMs: 60_000 });
  const cycle = inCloudCycle(async () => {
    const first = await elapsed(() => cloudFetch(`${base}/silent`));
    const next = await elapsed(() => cloudFetch(`${base}/ok`));
    return [first, next];
  });
  setTimeout(() => stopCloudCycle('déconnexion demandée'), 100);
  const [first, next] = await cycle;
  expect(String(first.error)).toContain('déconnexion demandée');
  // At once: far from the minute the request was allowed.
  expect(first.ms).toBeLessThan(30_000);
  expect(String(next.error)).toContain('déconnexion demandée');
  // Outside the stopped cycle, requests go on.
  expect(await (await cloudFetch(`${base}/ok`)).text()).toBe('fine');
});
