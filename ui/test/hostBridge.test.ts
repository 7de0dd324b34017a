import { afterAll, beforeAll, expect, it, vi } from 'vitest';
import { invoke } from '../host';

// Names the host does not serve, which the typed map rightly refuses.
const invokeByName = invoke as unknown as (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
import { startTestHost, TRANSPORT_SOURCES, type TestHost } from './hostBridge';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

it('reaches the real host through the test bridge, also after a restart', async () => {
  await expect(invokeByName('nope', {})).rejects.toMatchObject({ kind: 'not_found', detail: 'Command nope not found' });
  await host.restart();
  await expect(invokeByName('plugin:fs|stat', { path: '/' })).rejects.toMatchObject({
    kind: 'denied',
    detail: 'Command plugin:fs|stat not allowed by ACL',
  });
});

it('runs the transport the bridge injects into its page', async () => {
  const answer = await fetch(`${host.url}/__bridge/page-scripts.js`, { headers: { 'X-Bridge-Token': host.token } });
  const served = await answer.text();
  for (const source of TRANSPORT_SOURCES) expect(served).toContain(source);
});

// A test's call costs what the window's does: a large answer (a photo's data URL) compressed for
// every call would cost seconds the program never spends. Pages and scripts may come compressed.
it('answers calls uncompressed, even to a client that accepts compression', async () => {
  const answer = await fetch(`${host.url}/__bridge/invoke`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Bridge-Token': host.token, 'Accept-Encoding': 'br, gzip, deflate' },
    body: JSON.stringify({ cmd: 'weather_service_urls', args: {} }),
  });
  expect(answer.status).toBe(200);
  expect(answer.headers.get('content-encoding')).toBeNull();
  expect(await answer.json()).toMatchObject({});
});

// Calls the transport directly, as the page's own scripts may, with what `invoke` never sends.
it('sends a null argument and a number for a name as the page does, and reads the host answer', async () => {
  const ipc = (globalThis as unknown as { window: { __MIRABOU_IPC__: { invoke(cmd: unknown, args?: unknown): Promise<unknown> } } })
    .window.__MIRABOU_IPC__;
  const wire = vi.spyOn(globalThis, 'fetch');
  try {
    await expect(ipc.invoke(42, {})).rejects.toEqual({ kind: 'not_found', detail: 'Command 42 not found' });
    await expect(ipc.invoke('report_photo_copies_prune', null)).rejects.toEqual({
      kind: 'invalid',
      detail: 'invalid args `days` for command `report_photo_copies_prune`: command report_photo_copies_prune missing required key days',
    });
    await expect(ipc.invoke('weather_service_urls', null)).resolves.toMatchObject({});
    expect(wire.mock.calls.map(([, init]) => JSON.parse(String(init?.body)))).toEqual([
      { cmd: '42', args: {} },
      { cmd: 'report_photo_copies_prune', args: null },
      { cmd: 'weather_service_urls', args: null },
    ]);
  } finally {
    wire.mockRestore();
  }
});
