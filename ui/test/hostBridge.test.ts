import { afterAll, beforeAll, expect, it } from 'vitest';
import { invoke } from '../host';
import { startTestHost, type TestHost } from './hostBridge';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

it('reaches the real host through the test bridge, also after a restart', async () => {
  await expect(invoke('nope', {})).rejects.toBe('Command nope not found');
  await host.restart();
  await expect(invoke('plugin:fs|stat', { path: '/' })).rejects.toBe('Command plugin:fs|stat not allowed by ACL');
});
