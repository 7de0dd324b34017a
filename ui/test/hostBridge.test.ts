import { afterAll, beforeAll, expect, it } from 'vitest';
import { invoke } from '../host';

// Names the host does not serve, which the typed map rightly refuses.
const invokeByName = invoke as unknown as (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
import { startTestHost, type TestHost } from './hostBridge';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

it('reaches the real host through the test bridge, also after a restart', async () => {
  await expect(invokeByName('nope', {})).rejects.toBe('Command nope not found');
  await host.restart();
  await expect(invokeByName('plugin:fs|stat', { path: '/' })).rejects.toBe('Command plugin:fs|stat not allowed by ACL');
});
