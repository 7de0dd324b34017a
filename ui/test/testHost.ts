// A test file's own host: started before its tests, stopped after them with the database closed first.
import { afterAll, beforeAll } from 'vitest';
import { closeDb } from '../db';
import { startTestHost, type TestHost } from './hostBridge';

/** Registers the start and the stop; answers a getter for the running host. */
export function withTestHost(env: Record<string, string> = {}): () => TestHost {
  let host: TestHost | undefined;
  beforeAll(async () => {
    host = await startTestHost(env);
  });
  afterAll(async () => {
    await closeDb();
    await host?.stop();
  });
  return () => {
    if (!host) throw new Error('the test host is not started');
    return host;
  };
}
