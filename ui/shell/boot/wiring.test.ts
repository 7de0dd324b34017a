// The boot's wiring between domains, against the real host: without it the journal would carry a
// child's photo path instead of the picture, and nothing would say so.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { embedPhotoForSync } from '../../sync';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { connectDomains } from './wiring';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

it('lets the journal read stored photos only once the boot has connected the domains', async () => {
  const photo = 'photos/0b7f9e2a-3c4d-4e5f-8a9b-0c1d2e3f4a5b.jpg';
  mkdirSync(join(host.dataDir, 'photos'), { recursive: true });
  writeFileSync(join(host.dataDir, photo), Buffer.from([0xff, 0xd8, 0xff, 0xd9]));

  await expect(embedPhotoForSync('enfants', { photo_path: photo })).resolves.toEqual({ photo_path: photo });
  connectDomains();
  await expect(embedPhotoForSync('enfants', { photo_path: photo })).resolves.toEqual({
    photo_path: 'data:image/jpeg;base64,/9j/2Q==',
  });
});
