// Seeding the library into the journal, against the real host.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb, setSettings } from '../../db';
import { withSyncTestHost } from '../../test/syncHost';
import { setPhotoDataUrlReader } from './photoEmbed';
import { SEEDED_SETTINGS_KEY, seedExistingRowsForSync } from './seeding';
import { _resetPairingActiveCache } from './trackWrite';

const D = 'dddddddd-0000-4000-8000-000000000000';
const T1 = '2025-03-01T10:00:00.000Z';
const T2 = '2025-03-02T10:00:00.000Z';
const T3 = '2025-03-03T10:00:00.000Z';
const PHOTO = 'photos/0b7f9e2a-3c4d-4e5f-8a9b-0c1d2e3f4a5b.jpg';
const JPEG = 'data:image/jpeg;base64,/9j/2Q==';

withSyncTestHost(D, ['ratings', 'comptes_rendus_jour', 'photos_moment', 'enfants', 'materiel', 'planning', 'sync_row_state', 'sync_operations', 'cloud_credentials']);

beforeEach(async () => {
  const db = await getDb();
  await db.execute("DELETE FROM settings WHERE key IN ('sync.seeded', 'saison.fetes')");
  await db.execute('DELETE FROM profil_am');
  _resetPairingActiveCache();
  setPhotoDataUrlReader(async (path) => (path === PHOTO ? JPEG : null));
});
afterEach(() => vi.restoreAllMocks());

async function connect() {
  await (await getDb()).execute(
    `INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at) VALUES ('dropbox', 'enc', $1, $2, $2)`,
    [D, T1],
  );
  _resetPairingActiveCache();
}

const today = new Date();
const daysAgo = (n: number) => {
  const d = new Date(today.getFullYear(), today.getMonth(), today.getDate() - n);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

async function library() {
  const db = await getDb();
  await db.execute("INSERT INTO profil_am (id, prenom, nom) VALUES (1, 'Sam', '')");
  await db.execute(`INSERT INTO enfants (id, prenom, date_creation, est_archive, date_archivage, photo_path) VALUES
    (1, 'Archivé', $1, 1, $2, NULL), (2, 'Actif', $2, 0, NULL, $3)`, [T1, T2, PHOTO]);
  await db.execute(`INSERT INTO materiel (id, nom, date_creation, date_modification) VALUES (1, 'Ballon', $1, $2)`, [T1, T3]);
  await db.execute(`INSERT INTO planning (date, profil_id, plages_json, date_generation) VALUES
    ('2025-03-05', 1, '[]', $1), ('2025-03-05', 2, '[{"id":1}]', $2), ('2025-03-04', 1, 'pas du json', $1)`, [T1, T2]);
  await db.execute(`INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value, created_at, updated_at)
    VALUES (2, '2025-03-05', 3, 'ACT001', 'OK', $1, NULL)`, [T1]);
  await db.execute(`INSERT INTO comptes_rendus_jour (enfant_id, date, sante, humeur, created_at, updated_at)
    VALUES (2, '2025-03-05', 'un peu de fièvre', 'calme', $1, $2)`, [T1, T2]);
  await db.execute(`INSERT INTO photos_moment (enfant_id, date, photo_path, created_at) VALUES (2, $1, $3, $4), (2, $2, $3, $4)`,
    [daysAgo(30), daysAgo(31), PHOTO, T1]);
  await setSettings('saison.fetes', '{"noel":true}');
}

const journal = async () =>
  (await getDb()).select<{ table_name: string; row_id: string; op: string; payload_json: string; row_updated_at: string }>(
    'SELECT table_name, row_id, op, payload_json, row_updated_at FROM sync_operations ORDER BY id',
  );

describe('seedExistingRowsForSync', () => {
  it('journals the library in order with each row its own time, then is skipped', async () => {
    await library();
    await connect();
    expect(await seedExistingRowsForSync()).toEqual({ enfants: 2, materiel: 1, planning: 2, ratings: 1, rapports: 1, photos: 1, skipped: false });
    const ops = await journal();
    expect(ops.map((o) => `${o.table_name} ${o.row_id} ${o.row_updated_at.slice(0, 10)}`)).toEqual([
      expect.stringMatching(/^profil_am 1 /),
      `enfants ${D}:2 2025-03-02`,
      `enfants ${D}:1 2025-03-01`,
      `materiel ${D}:1 2025-03-03`,
      'planning 2025-03-04 2025-03-01',
      'planning 2025-03-05 2025-03-02',
      `ratings ${D}:2#2025-03-05#3 2025-03-01`,
      `comptes_rendus_jour ${D}:2#2025-03-05 2025-03-02`,
      expect.stringMatching(/^photos_moment /),
      expect.stringMatching(/^settings saison.fetes /),
    ]);
    const payload = (i: number) => JSON.parse(ops[i].payload_json);
    expect(payload(0)).toMatchObject({ id: 1, prenom: 'Sam', nom: null });
    expect(payload(1)).toMatchObject({ id: 2, prenom: 'Actif', est_archive: false, photo_path: JPEG, jours_presence: [] });
    expect(payload(2)).toMatchObject({ est_archive: true });
    expect(payload(4)).toEqual({ date: '2025-03-04', profil_id: 1, plages: [] });
    expect(payload(5)).toEqual({ date: '2025-03-05', profil_id: 2, plages: [{ id: 1 }] });
    expect(payload(6)).toEqual({
      enfant_sync_id: `${D}:2`, planning_date: '2025-03-05', plage_id: 3, activite_id: 'ACT001', value: 'OK', note: null, created_at: T1,
    });
    expect(payload(7)).toMatchObject({
      enfant_sync_id: `${D}:2`, date: '2025-03-05', sante: 'un peu de fièvre', humeur: 'calme', inclure_activites: 1, created_at: T1,
    });
    expect(payload(8)).toMatchObject({ enfant_sync_id: `${D}:2`, date: daysAgo(30), photo_path: JPEG });

    expect(await seedExistingRowsForSync()).toEqual({ enfants: 0, materiel: 0, planning: 0, ratings: 0, rapports: 0, photos: 0, skipped: true });
    expect((await journal()).length).toBe(ops.length);
  });

  it('forced: one fresh time for every row, and pictures sent again', async () => {
    await library();
    await connect();
    await seedExistingRowsForSync();
    const before = (await journal()).length;
    await seedExistingRowsForSync(true);
    const again = (await journal()).slice(before);
    expect(again.length).toBe(before);
    expect(new Set(again.map((o) => o.row_updated_at)).size).toBe(1);
    expect(again[0].row_updated_at > T3).toBe(true);
    expect(JSON.parse(again[1].payload_json).photo_path).toBe(JPEG);
  });

  it('without a connection counts every row, journals nothing and still marks the database seeded; an empty profile is left out', async () => {
    await library();
    await (await getDb()).execute("UPDATE profil_am SET prenom = '', nom = NULL WHERE id = 1");
    expect(await seedExistingRowsForSync()).toMatchObject({ enfants: 2, photos: 1, skipped: false });
    expect(await journal()).toEqual([]);
    expect(await (await getDb()).select('SELECT count(*) AS n FROM settings WHERE key = $1', [SEEDED_SETTINGS_KEY])).toEqual([{ n: 1 }]);
    await connect();
    await seedExistingRowsForSync(true);
    expect((await journal()).map((o) => o.table_name)).not.toContain('profil_am');
  });
});
