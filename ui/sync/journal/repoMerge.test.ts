// The merger and conflict settlement against the real host and database.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb, withTransaction } from '../../db';
import { withSyncTestHost } from '../../test/syncHost';
import { insertSyncConflict, getSyncConflict } from './bookkeeping';
import { resolveSyncConflict } from './conflictResolution';
import { deferEntry, takeLiveDeferredEntries } from './deferredEntries';
import type { JournalEntry } from './journalCodec';
import { RepoMergeHandler } from './repoMerge';
import { getRowUpdatedAt, upsertRowState } from './rowState';

const D = 'dddddddd-0000-4000-8000-000000000000';
const E = 'eeeeeeee-0000-4000-8000-000000000000';
const T1 = '2025-03-01T10:00:00.000Z';
const T2 = '2025-03-02T10:00:00.000Z';
const PNG = 'data:image/png;base64,iVBORw0KGgo=';

withSyncTestHost(D, [
  'ratings', 'comptes_rendus_jour', 'photos_moment', 'enfants', 'materiel', 'planning', 'sync_row_state', 'sync_operations',
  'sync_conflicts', 'sync_deferred_entries', 'sync_held_segments', 'cloud_credentials',
]);
let warn: ReturnType<typeof vi.spyOn>;
const merger = new RepoMergeHandler(D);

beforeEach(async () => {
  const db = await getDb();
  await db.execute("DELETE FROM settings WHERE key = 'saison.fetes' OR key = 'autre.cle'");
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const entry = (tableName: string, rowId: string, op: JournalEntry['op'], payload: unknown, rowUpdatedAt = T1): JournalEntry => ({
  sourceId: 0, tableName, rowId, op, rowUpdatedAt, payload,
});

async function rows(sql: string, values: unknown[] = []) {
  return (await getDb()).select(sql, values);
}

/** A stored connection: a deleted child's copy is kept only while syncing. */
async function connect() {
  await (await getDb()).execute(
    "INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at) VALUES ('dropbox', 'enc', $1, 'c', 'u')",
    [D],
  );
}

async function localChild(prenom: string, extra: Record<string, unknown> = {}): Promise<number> {
  const cols = { prenom, date_creation: T1, ...extra };
  const names = Object.keys(cols);
  const r = await (await getDb()).execute(
    `INSERT INTO enfants (${names.join(', ')}) VALUES (${names.map((_, i) => `$${i + 1}`).join(', ')})`,
    Object.values(cols),
  );
  return r.lastInsertId;
}

const warned = (text: string) => warn.mock.calls.some((c: unknown[]) => String(c[0]).includes(text));

describe('children', () => {
  it('creates a remote child with the coercions and maps its sync id', async () => {
    const outcome = await merger.applyRemote(
      entry('enfants', `${E}:3`, 'insert', {
        id: 3, prenom: '  Zoé ', nom: '  ', jours_presence: null, demi_journees: { lundi: { matin: true } },
        autorisation_photos: 'oui', autorisation_sortie: 0, est_archive: false, inconnu: 'x',
      }),
    );
    expect(outcome).toMatchObject({ status: 'applied' });
    const [child] = await rows('SELECT * FROM enfants');
    expect(child).toMatchObject({
      prenom: 'Zoé', nom: null, jours_presence_json: '[]', demi_journees_json: '{"lundi":{"matin":true}}',
      autorisation_photos: 1, autorisation_sortie: 0, est_archive: 0,
    });
    expect(child.date_creation).toMatch(/^\d{4}-\d\d-\d\dT/);
    expect(await rows('SELECT local_id, row_updated_at, deleted FROM sync_row_state')).toEqual([
      { local_id: String(child.id), row_updated_at: T1, deleted: 0 },
    ]);
  });

  it('adopts a local child of the same first name, creation time and birth date instead of duplicating it', async () => {
    const id = await localChild('Léo', { date_naissance: '2023-05-01' });
    await localChild('Léo', { date_naissance: '2023-06-01' });
    const outcome = await merger.applyRemote(
      entry('enfants', `${E}:9`, 'insert', { prenom: 'Léo ', date_creation: T1, date_naissance: '2023-05-01', allergies: 'lait' }),
    );
    expect(outcome).toEqual({ status: 'applied', localId: String(id) });
    expect(await rows('SELECT count(*) AS n FROM enfants')).toEqual([{ n: 2 }]);
    expect(await rows('SELECT allergies FROM enfants WHERE id = $1', [id])).toEqual([{ allergies: 'lait' }]);
  });

  it('sets aside an update of a child never seen here, and an insert without a first name', async () => {
    expect(await merger.applyRemote(entry('enfants', `${E}:5`, 'update', { id: 5, nom: 'X' }))).toEqual({
      status: 'deferred', waitTable: 'enfants', waitSyncId: `${E}:5`,
    });
    expect(warned('remote update of an unknown row (5)')).toBe(true);
    expect(await merger.applyRemote(entry('enfants', `${E}:6`, 'insert', { nom: 'X' }))).toMatchObject({ status: 'deferred' });
    expect(await rows('SELECT count(*) AS n FROM enfants')).toEqual([{ n: 0 }]);
    expect(await rows('SELECT count(*) AS n FROM sync_row_state')).toEqual([{ n: 0 }]);
  });

  it('moves only the row time for an id-only update, and recreates a child deleted here under its old id', async () => {
    const id = await localChild('Ana');
    const syncId = `${D}:${id}`;
    await merger.applyRemote(entry('enfants', syncId, 'update', { id }, T2));
    expect(await getRowUpdatedAt('enfants', syncId)).toBe(T2);
    await (await getDb()).execute('DELETE FROM enfants');
    expect(await merger.applyRemote(entry('enfants', syncId, 'update', { nom: 'B' }))).toMatchObject({ status: 'deferred' });
    await merger.applyRemote(entry('enfants', syncId, 'update', { prenom: 'Ana', nom: 'B' }));
    expect(await rows('SELECT id, prenom, nom FROM enfants')).toEqual([{ id, prenom: 'Ana', nom: 'B' }]);
  });

  it('takes a remote picture only as an image data URL or null', async () => {
    const id = await localChild('Mia', { photo_path: 'photos/0b7f9e2a-3c4d-4e5f-8a9b-0c1d2e3f4a5b.jpg' });
    const syncId = `${D}:${id}`;
    for (const hostile of ['photos/1c8a0f3b-4d5e-4f60-9bac-1d2e3f4a5b6c.jpg', '../../etc/passwd', 'data:text/html;base64,PGI+', 42]) {
      await merger.applyRemote(entry('enfants', syncId, 'update', { photo_path: hostile, nom: 'N' }));
    }
    expect(await rows('SELECT photo_path, nom FROM enfants')).toEqual([
      { photo_path: 'photos/0b7f9e2a-3c4d-4e5f-8a9b-0c1d2e3f4a5b.jpg', nom: 'N' },
    ]);
    await merger.applyRemote(entry('enfants', syncId, 'update', { photo_path: PNG }));
    expect(await rows('SELECT photo_path FROM enfants')).toEqual([{ photo_path: PNG }]);
    await merger.applyRemote(entry('enfants', syncId, 'update', { photo_path: null }));
    expect(await rows('SELECT photo_path FROM enfants')).toEqual([{ photo_path: null }]);
  });

  it('deletes a child with its daily reports; a deletion of an unseen row leaves a tombstone', async () => {
    const id = await localChild('Léa');
    const db = await getDb();
    await db.execute("INSERT INTO comptes_rendus_jour (enfant_id, date, created_at, updated_at) VALUES ($1, '2025-03-01', 'c', 'u')", [id]);
    await merger.applyRemote(entry('enfants', `${D}:${id}`, 'delete', {}, T2));
    expect(await rows('SELECT count(*) AS n FROM enfants')).toEqual([{ n: 0 }]);
    expect(await rows('SELECT count(*) AS n FROM comptes_rendus_jour')).toEqual([{ n: 0 }]);
    await merger.applyRemote(entry('materiel', `${E}:1`, 'delete', {}, T2));
    expect(await rows("SELECT local_id, row_updated_at, deleted FROM sync_row_state WHERE table_name = 'materiel'")).toEqual([
      { local_id: '', row_updated_at: T2, deleted: 1 },
    ]);
    // The tombstone's empty local id is no local id: a later insert creates the row.
    expect(await merger.getLocalPayload('materiel', `${E}:1`)).toBeNull();
  });
  it.each([
    ['comptes_rendus_jour', '#2025-03-03', { humeur: 'gaie' }],
    ['ratings', '#2025-03-03#2', { value: 'OK' }],
  ])('sets aside a %s entry of a child deleted here while the child is kept aside, and lets it go with it', async (table, suffix, payload) => {
    await connect();
    const id = await localChild('Léa');
    const child = `${D}:${id}`;
    await upsertRowState({ tableName: 'enfants', syncId: child, localId: String(id), rowUpdatedAt: T1, deleted: false });
    await merger.applyRemote(entry('enfants', child, 'delete', {}, T1));
    // Written elsewhere before the deletion arrived there: stored under the dead id, it would
    // stay here while the other device deletes it with the child.
    const late = entry(table, `${child}${suffix}`, 'update', payload, T2);
    expect(await merger.applyRemote(late)).toEqual({ status: 'deferred', waitTable: 'enfants', waitSyncId: child });
    expect(await rows(`SELECT count(*) AS n FROM ${table}`)).toEqual([{ n: 0 }]);
    await withTransaction(async (tx) => {
      await deferEntry(tx, late, E, 'enfants', child);
      // Until the deletion is settled the child may be kept after all: the entry waits.
      expect((await takeLiveDeferredEntries(tx)).map((d) => d.entry.rowId)).toEqual([late.rowId]);
      await tx.execute('DELETE FROM sync_deleted_enfants WHERE id = $1', [id]);
      expect(await takeLiveDeferredEntries(tx)).toEqual([]);
    });
  });

  it("sets a deleted child's moment photos aside, and puts them back, journaled whole, when the child is kept after all", async () => {
    const id = await localChild('Léa');
    const child = `${D}:${id}`;
    await upsertRowState({ tableName: 'enfants', syncId: child, localId: String(id), rowUpdatedAt: T1, deleted: false });
    const db = await getDb();
    // Copies are kept only while this computer syncs, as it does whenever the merger runs.
    await db.execute(
      "INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at) VALUES ('dropbox', 'enc', $1, 'c', 'u')",
      [D],
    );
    const photo = async (legende: string) =>
      (await db.execute(
        "INSERT INTO photos_moment (enfant_id, date, photo_path, legende, created_at) VALUES ($1, '2025-03-01', $2, $3, $4)",
        [id, PNG, legende, T1],
      )).lastInsertId;
    const [kept, gone] = [await photo('gardée'), await photo('supprimée ailleurs')];
    // The picture went out once already: the photo coming back carries it all the same.
    await db.execute(
      "INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at) VALUES ('photos_moment', $1, 'insert', $2, $3, $3)",
      [`${D}:${kept}`, JSON.stringify({ enfant_sync_id: child, photo_path: PNG }), T1],
    );

    await merger.applyRemote(entry('enfants', child, 'delete', {}, T1));
    expect(await rows('SELECT count(*) AS n FROM photos_moment')).toEqual([{ n: 0 }]);
    // Deleted alone elsewhere meanwhile; taken elsewhere before the deletion arrived there.
    await merger.applyRemote(entry('photos_moment', `${D}:${gone}`, 'delete', {}, T2));
    const late = entry('photos_moment', `${E}:8`, 'insert', { enfant_sync_id: child, date: '2025-03-02', photo_path: PNG }, T2);
    expect(await merger.applyRemote(late)).toEqual({ status: 'deferred', waitTable: 'enfants', waitSyncId: child });

    await merger.applyRemote(entry('enfants', child, 'insert', { prenom: 'Léa' }, T2));
    expect(await rows('SELECT id, enfant_id, legende FROM photos_moment')).toEqual([{ id: kept, enfant_id: id, legende: 'gardée' }]);
    expect(await rows('SELECT count(*) AS n FROM sync_deleted_photos_moment')).toEqual([{ n: 0 }]);
    const [sent] = await rows("SELECT row_id, op, payload_json FROM sync_operations WHERE table_name = 'photos_moment' ORDER BY id DESC LIMIT 1");
    expect(sent).toMatchObject({ row_id: `${D}:${kept}`, op: 'insert' });
    expect(JSON.parse(sent.payload_json as string)).toMatchObject({ enfant_sync_id: child, photo_path: PNG, legende: 'gardée' });
  });
});

describe('other tables', () => {
  it('names a blank material "Sans nom", stores lists as JSON and refuses a hostile picture', async () => {
    await merger.applyRemote(entry('materiel', `${E}:1`, 'insert', { nom: '   ', themes: null, categories: ['a'], est_disponible: true, photo_path: '/tmp/x.jpg' }));
    expect(await rows('SELECT nom, themes_json, categories_json, est_disponible, photo_path FROM materiel')).toEqual([
      { nom: 'Sans nom', themes_json: '[]', categories_json: '["a"]', est_disponible: 1, photo_path: null },
    ]);
  });

  it('keeps one planning generation per date, the newest', async () => {
    const db = await getDb();
    await db.execute("INSERT INTO planning (date, profil_id, plages_json, date_generation) VALUES ('2025-03-03', 1, '[]', $1)", [T1]);
    await merger.applyRemote(entry('planning', '2025-03-03', 'update', { date: '2025-03-03', profil_id: 2, plages: [{ id: 1 }] }, T2));
    expect(await rows('SELECT profil_id, plages_json, date_generation FROM planning')).toEqual([
      { profil_id: 2, plages_json: '[{"id":1}]', date_generation: T2 },
    ]);
  });

  it('stores ratings of known children once per slot, sets aside unknown children, refuses unknown values', async () => {
    const id = await localChild('Léa');
    const rid = `${D}:${id}#2025-03-03#4`;
    await merger.applyRemote(entry('ratings', rid, 'update', { value: 'OK', activite_id: 'ACT001', created_at: T1 }));
    await merger.applyRemote(entry('ratings', rid, 'update', { value: 'LOVED', note: 'bien' }));
    expect(await rows('SELECT enfant_id, plage_id, value, note, activite_id, created_at FROM ratings')).toEqual([
      { enfant_id: id, plage_id: 4, value: 'LOVED', note: 'bien', activite_id: '', created_at: T1 },
    ]);
    for (const value of ['GREAT', 'ok', null]) {
      expect(await merger.applyRemote(entry('ratings', rid, 'update', { value }))).toEqual({ status: 'skipped' });
    }
    expect(await merger.applyRemote(entry('ratings', `${E}:1#2025-03-03#4`, 'update', { value: 'OK' }))).toEqual({
      status: 'deferred', waitTable: 'enfants', waitSyncId: `${E}:1`,
    });
    expect(await merger.applyRemote(entry('ratings', 'x#2025-3-03#4', 'update', { value: 'OK' }))).toEqual({ status: 'skipped' });
  });

  it('takes only the shared setting, ignores a deletion of the profile and a hostile profile photo', async () => {
    await merger.applyRemote(entry('settings', 'saison.fetes', 'update', { key: 'saison.fetes', value: '{"noel":true}' }));
    expect(await merger.applyRemote(entry('settings', 'autre.cle', 'update', { value: 'x' }))).toEqual({ status: 'skipped' });
    expect(await rows("SELECT key, value FROM settings WHERE key IN ('saison.fetes', 'autre.cle')")).toEqual([
      { key: 'saison.fetes', value: '{"noel":true}' },
    ]);
    await merger.applyRemote(entry('profil_am', '1', 'update', { prenom: 'Sam', photo: 'photos/../../secret.jpg' }));
    await merger.applyRemote(entry('profil_am', '1', 'delete', {}));
    expect(await rows('SELECT prenom, photo FROM profil_am WHERE id = 1')).toEqual([{ prenom: 'Sam', photo: null }]);
  });

  it('stores a daily report and a moment photo of a known child, and updates them in place', async () => {
    const id = await localChild('Léa');
    const child = `${D}:${id}`;
    await merger.applyRemote(entry('comptes_rendus_jour', `${child}#2025-03-03`, 'update', { humeur: 'gaie', date: '1999-01-01' }));
    await merger.applyRemote(entry('comptes_rendus_jour', `${child}#2025-03-03`, 'update', { sieste: '1h' }));
    expect(await rows('SELECT date, humeur, sieste FROM comptes_rendus_jour')).toEqual([{ date: '2025-03-03', humeur: 'gaie', sieste: '1h' }]);
    const photo = { enfant_sync_id: child, date: '2025-03-03', photo_path: PNG, legende: 'sable' };
    expect(await merger.applyRemote(entry('photos_moment', `${E}:8`, 'insert', { ...photo, photo_path: 'photos/x.jpg' }))).toEqual({ status: 'skipped' });
    await merger.applyRemote(entry('photos_moment', `${E}:8`, 'insert', photo));
    await merger.applyRemote(entry('photos_moment', `${E}:8`, 'update', { enfant_sync_id: child, legende: 'eau' }));
    expect(await rows('SELECT enfant_id, photo_path, legende FROM photos_moment')).toEqual([{ enfant_id: id, photo_path: PNG, legende: 'eau' }]);
  });
});

describe('settling a conflict', () => {
  async function conflictOnChild(remoteOp: JournalEntry['op'], remotePayload: unknown) {
    const id = await localChild('Local');
    const syncId = `${D}:${id}`;
    await upsertRowState({ tableName: 'enfants', syncId, localId: String(id), rowUpdatedAt: T2, deleted: false });
    const conflictId = await insertSyncConflict('enfants', syncId, '{}', JSON.stringify(remotePayload), T2, T1, remoteOp);
    return { id, syncId, conflictId };
  }

  const journal = () => rows('SELECT row_id, op, payload_json, row_updated_at FROM sync_operations');

  it('"local" journals the kept row whole with the settlement time', async () => {
    const { id, syncId, conflictId } = await conflictOnChild('update', { prenom: 'Remote' });
    await resolveSyncConflict(conflictId, 'local');
    expect(await rows('SELECT prenom FROM enfants')).toEqual([{ prenom: 'Local' }]);
    const [op] = await journal();
    expect(op).toMatchObject({ row_id: syncId, op: 'insert' });
    expect(JSON.parse(op.payload_json as string)).toMatchObject({ id, prenom: 'Local', jours_presence: [], est_archive: false });
    expect(await getRowUpdatedAt('enfants', syncId)).toBe(op.row_updated_at);
    expect(await getSyncConflict(conflictId)).toMatchObject({ resolution: 'local' });
  });

  it('"local" sends the kept picture again, though an earlier entry of the row carried it', async () => {
    // A device that dropped those earlier entries (over its deletion of the row) rebuilds the row
    // from this one: without the picture it would keep none.
    const { id, syncId, conflictId } = await conflictOnChild('delete', {});
    const db = await getDb();
    await db.execute('UPDATE enfants SET photo_path = $1 WHERE id = $2', [PNG, id]);
    await db.execute(
      "INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at) VALUES ('enfants', $1, 'update', $2, $3, $3)",
      [syncId, JSON.stringify({ id, photo_path: PNG }), T2],
    );
    await resolveSyncConflict(conflictId, 'local');
    const settled = (await journal()).at(-1)!;
    expect(JSON.parse(settled.payload_json as string)).toMatchObject({ prenom: 'Local', photo_path: PNG });
  });

  it('"remote" applies the remote side, a deletion included, and journals the outcome', async () => {
    const a = await conflictOnChild('update', { prenom: 'Remote' });
    await resolveSyncConflict(a.conflictId, 'remote');
    expect(await rows('SELECT prenom FROM enfants WHERE id = $1', [a.id])).toEqual([{ prenom: 'Remote' }]);
    const b = await conflictOnChild('delete', {});
    await resolveSyncConflict(b.conflictId, 'remote');
    expect(await rows('SELECT count(*) AS n FROM enfants WHERE id = $1', [b.id])).toEqual([{ n: 0 }]);
    expect((await journal()).map((o) => o.op)).toEqual(['insert', 'delete']);
    expect(await getSyncConflict(b.conflictId)).toMatchObject({ resolution: 'remote' });
  });

  it('leaves the conflict open and nothing journaled when the database fails', async () => {
    const { id, conflictId } = await conflictOnChild('update', { prenom: 'Remote' });
    const db = await getDb();
    await db.execute("CREATE TEMP TRIGGER fail_mark BEFORE UPDATE ON sync_conflicts BEGIN SELECT RAISE(ABORT, 'panne simulée'); END");
    try {
      await expect(resolveSyncConflict(conflictId, 'remote')).rejects.toThrow('panne simulée');
    } finally {
      await db.execute('DROP TRIGGER fail_mark');
    }
    expect(await rows('SELECT prenom FROM enfants WHERE id = $1', [id])).toEqual([{ prenom: 'Local' }]);
    expect(await journal()).toEqual([]);
    expect(await getSyncConflict(conflictId)).toMatchObject({ resolution: null });
  });
});
