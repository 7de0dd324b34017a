// The boot's wiring between domains, against the real host: without it the journal would carry a
// child's photo path instead of the picture, and a picture from another device would get no
// thumbnail (nor a photo of the moment its report copy), and nothing would say so.
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { closeDb, getDb, setSettings, withTransaction } from '../../db';
import { loadSenderNames } from '../../email';
import { setSeedSources } from '../../sync';
import {
  RepoMergeHandler,
  _resetDeviceUuidCache,
  _resetPairingActiveCache,
  createBackgroundProvider,
  embedPhotoForSync,
  seedExistingRowsForSync,
} from '../../sync/testing';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { SMALL_JPEG, smallPng } from '../../test/pictures';
import { connectDomains } from './wiring';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await closeDb();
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

it('sends materials to a new device as the material repository reads them, in the journal\'s own shape', async () => {
  const db = await getDb();
  await setSettings('sync.device_uuid', 'dddddddd-0000-4000-8000-000000000000');
  await db.execute(
    `INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at)
     VALUES ('dropbox', 'enc', 'dddddddd-0000-4000-8000-000000000000', 'c', 'u')`,
  );
  _resetDeviceUuidCache();
  _resetPairingActiveCache();
  // The second row's themes are not a list: the repository reads them as none.
  await db.execute(
    `INSERT INTO materiel (nom, themes_json, categories_json, age_min_mois, lieu, notes, est_disponible, date_creation, date_modification)
     VALUES ('Ballon', '["motricite"]', '["balles"]', 12, 'exterieur', 'mousse', 0, '2025-03-02T10:00:00.000Z', '2025-03-03T10:00:00.000Z'),
            ('Cubes', '{"motricite":true}', '[]', NULL, NULL, NULL, 1, '2025-03-01T10:00:00.000Z', NULL)`,
  );
  const seededMaterial = async () => {
    await db.execute('DELETE FROM sync_operations');
    await db.execute('DELETE FROM sync_row_state');
    await db.execute("DELETE FROM settings WHERE key = 'sync.seeded'");
    await seedExistingRowsForSync();
    return db.select<{ payload_json: string; row_updated_at: string }>(
      "SELECT payload_json, row_updated_at FROM sync_operations WHERE table_name = 'materiel' ORDER BY id",
    );
  };

  setSeedSources({});
  const fromTable = await seededMaterial();
  connectDomains();
  const fromRepository = await seededMaterial();
  expect(fromTable).toHaveLength(2);
  expect(JSON.parse(fromTable[0].payload_json)).toMatchObject({ nom: 'Ballon', themes: ['motricite'], est_disponible: false });
  expect(fromRepository[0]).toEqual(fromTable[0]);
  expect(JSON.parse(fromTable[1].payload_json).themes).toEqual({ motricite: true });
  expect(JSON.parse(fromRepository[1].payload_json)).toMatchObject({ nom: 'Cubes', themes: [], est_disponible: true });
});

it('proposes the profile\'s name as the e-mail sender\'s once the boot has connected the domains', async () => {
  const db = await getDb();
  await db.execute("INSERT INTO profil_am (id, prenom, nom) VALUES (1, 'Sophie', 'Martin') ON CONFLICT(id) DO UPDATE SET prenom = 'Sophie', nom = 'Martin'");
  connectDomains();
  await expect(loadSenderNames()).resolves.toMatchObject({ prenom: 'Sophie', nom: 'Martin' });
});

it('lets the start-up cycle reach either cloud: the boot registers both back-ends', async () => {
  connectDomains();
  expect((await createBackgroundProvider('google-drive')).id).toBe('google-drive');
  expect((await createBackgroundProvider('dropbox')).id).toBe('dropbox');
});

/** Applies another device's insert of a row, as a sync run does. */
async function arrives(tableName: string, rowId: string, payload: Record<string, unknown>) {
  const merger = new RepoMergeHandler('dddddddd-0000-4000-8000-000000000000');
  const outcome = await withTransaction((tx) =>
    merger.bind(tx).applyRemote({ sourceId: 0, tableName, rowId, op: 'insert', rowUpdatedAt: '2025-03-04T10:00:00.000Z', payload }),
  );
  expect(outcome.status).toBe('applied');
}

it('gives a picture arriving by sync its thumbnail, named by its digest, once the boot has connected the domains', async () => {
  connectDomains();
  const picture = `data:image/jpeg;base64,${SMALL_JPEG}`;
  await arrives('materiel', 'eeeeeeee-0000-4000-8000-000000000000:41', { id: 41, nom: 'Tambourin', photo_path: picture });
  const thumb = join(host.dataDir, 'photos', 'thumbs', `${createHash('sha256').update(picture).digest('hex')}.jpg`);
  await expect.poll(() => existsSync(thumb), { timeout: 10_000 }).toBe(true);
});

it('gives a photo of the moment arriving by sync its report copy, and no thumbnail: only reports print it', async () => {
  connectDomains();
  const db = await getDb();
  const { lastInsertId: child } = await db.execute("INSERT INTO enfants (prenom, date_creation) VALUES ('Léa', 'x')");
  const picture = `data:image/png;base64,${smallPng(1200, 900).toString('base64')}`;
  await arrives('photos_moment', 'eeeeeeee-0000-4000-8000-000000000000:7', {
    enfant_sync_id: `dddddddd-0000-4000-8000-000000000000:${child}`,
    date: '2025-03-04',
    photo_path: picture,
  });
  const key = createHash('sha256').update(picture).digest('hex');
  await expect.poll(() => existsSync(join(host.dataDir, 'photos', 'report', `${key}.jpg`)), { timeout: 10_000 }).toBe(true);
  expect(existsSync(join(host.dataDir, 'photos', 'thumbs', `${key}.jpg`))).toBe(false);
});
