// The command map against the host: the names the interface can call are exactly the ones the
// host registers, so neither side can add, rename or drop a command alone.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { HOST_COMMAND_NAMES } from './commands';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

it('names every command the host registers, and no other', async () => {
  const answer = await fetch(`${host.url}/__bridge/test/commands`, { headers: { 'X-Bridge-Token': host.token } });
  expect(answer.status).toBe(200);
  const registered = (await answer.json()) as string[];
  expect([...HOST_COMMAND_NAMES].sort()).toEqual([...registered].sort());
});

it('lists the commands only to a caller with the bridge token', async () => {
  const answer = await fetch(`${host.url}/__bridge/test/commands`);
  expect(answer.status).toBe(403);
});
