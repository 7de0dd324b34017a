// The command map against the host: the names the interface can call, and the arguments each one
// sends, are exactly the ones the host registers, so neither side can add, rename or drop a command
// or an argument alone.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { HOST_COMMAND_ARGS } from './commands';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

// Arguments travel by name, so their order on either side does not matter.
const sortedArgs = (table: Readonly<Record<string, readonly string[]>>) =>
  Object.fromEntries(Object.entries(table).map(([name, args]) => [name, [...args].sort()]));

it('names every command the host registers with the arguments it reads, and no other', async () => {
  const answer = await fetch(`${host.url}/__bridge/test/commands`, { headers: { 'X-Bridge-Token': host.token } });
  expect(answer.status).toBe(200);
  const registered = (await answer.json()) as Record<string, string[]>;
  expect(Object.keys(HOST_COMMAND_ARGS).sort()).toEqual(Object.keys(registered).sort());
  expect(sortedArgs(HOST_COMMAND_ARGS)).toEqual(sortedArgs(registered));
});

it('lists the commands only to a caller with the bridge token', async () => {
  const answer = await fetch(`${host.url}/__bridge/test/commands`);
  expect(answer.status).toBe(403);
});
