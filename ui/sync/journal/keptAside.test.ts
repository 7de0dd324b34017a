// Erasing a child, and what sync keeps of deleted children, against the real host.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import { createEnfant, deleteEnfant, type EnfantInput } from '../../children';
import { getDb } from '../../db';
import { dataUrlKey } from '../../photos';
import { smallPng } from '../../test/pictures';
import { withSyncTestHost } from '../../test/syncHost';
import { makeReportCopy, photosMomentRepo } from '../../momentPhotos';
import { ratingRepo } from '../../ratings';
import { upsertCompteRenduJour } from '../../reports';
import { dropKeptAsideUnlessSyncing, pruneKeptAside } from './keptAside';
import { _resetPairingActiveCache } from './trackWrite';

const D = 'dddddddd-0000-4000-8000-000000000000';
const E = 'eeeeeeee-0000-4000-8000-000000000000';
const KEPT = ['sync_deleted_enfants', 'sync_deleted_ratings', 'sync_deleted_comptes_rendus', 'sync_deleted_photos_moment'];
const host = withSyncTestHost(D, [
  'ratings', 'comptes_rendus_jour', 'photos_moment', 'enfants', 'sync_row_state', 'sync_operations', 'sync_conflicts',
  'sync_deferred_entries', 'cloud_credentials', ...KEPT,
]);

async function connect() {
  await (await getDb()).execute(
    "INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at) VALUES ('dropbox', 'enc', $1, 'c', 'u')",
    [D],
  );
  _resetPairingActiveCache();
}
beforeEach(() => _resetPairingActiveCache());

const rows = async (sql: string, values: unknown[] = []) => (await getDb()).select<Record<string, unknown>>(sql, values);
const count = async (table: string) => (await rows(`SELECT count(*) AS n FROM ${table}`))[0].n;

const INPUT: EnfantInput = {
  prenom: 'Zéphyrine', nom: 'Quartzelle', date_naissance: '2023-02-01', genre: null, photo_path: null, jours_presence: ['lundi'],
  heure_arrivee: '08:00', heure_depart: '17:00', allergies: 'arachides-qz', preferences: null, a_eviter: null, langue_maison: null,
  parent1_nom: 'Parent-qz', parent1_tel: '0611223344', parent1_email: 'famille-qz@example.org', parent2_nom: null, parent2_tel: null,
  parent2_email: null,
};

/** Every row of every table of the database holding one of `markers`, as "table: row". */
async function rowsHolding(markers: string[]): Promise<string[]> {
  const found: string[] = [];
  for (const { name } of await rows("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    for (const row of await rows(`SELECT * FROM "${String(name)}"`)) {
      const text = JSON.stringify(row);
      if (markers.some((m) => text.includes(m))) found.push(`${String(name)}: ${text.slice(0, 200)}`);
    }
  }
  return found;
}

describe('erasing a child', () => {
  it('leaves no row of it anywhere in the database, and removes the files made from its pictures', async () => {
    await connect();
    const picture = `data:image/png;base64,${smallPng(19, 11).toString('base64')}`;
    const child = { id: await createEnfant(INPUT) };
    await ratingRepo.upsert({ enfantId: child.id, planningDate: '2025-03-03', plageId: 1, activiteId: 'A', value: 'LOVED' });
    await ratingRepo.upsert({ enfantId: child.id, planningDate: '2025-03-04', plageId: 1, activiteId: 'A', value: 'OK' });
    // A rating deleted alone while syncing is set aside.
    await ratingRepo.delete(child.id, '2025-03-04', 1);
    await upsertCompteRenduJour({
      enfantId: child.id, date: '2025-03-03', inclureActivites: true, arrivee: '08:00', depart: null, repasAppetit: null,
      repasNote: null, gouterAppetit: null, gouterNote: null, biberons: null, sieste: null, change: null, selles: null,
      humeur: null, temperature: '38,5', sante: 'fièvre-qz', motLibre: null, affaires: null,
    });
    await photosMomentRepo.ajouterPhoto({ enfantId: child.id, date: '2025-03-03', plageId: 1, activiteId: 'A', photoPath: picture, legende: 'au parc-qz' });
    await makeReportCopy(picture);
    const reportCopy = join(host().dataDir, 'photos', 'report', `${await dataUrlKey(picture)}.jpg`);
    expect(existsSync(reportCopy)).toBe(true);
    // What another device's changes left here about the child: a conflict and an entry waiting.
    const syncId = `${D}:${child.id}`;
    const db = await getDb();
    await db.execute(
      `INSERT INTO sync_conflicts (table_name, row_id, local_payload_json, remote_payload_json, local_updated_at, remote_updated_at, detected_at)
       VALUES ('enfants', $1, '{"prenom":"Zéphyrine"}', '{"allergies":"arachides-qz"}', 'a', 'b', 'c'),
              ('photos_moment', $2, '{}', $3, 'a', 'b', 'c')`,
      [syncId, `${E}:4`, JSON.stringify({ enfant_sync_id: syncId, legende: 'au parc-qz' })],
    );
    await db.execute(
      `INSERT INTO sync_deferred_entries (source_device, table_name, row_id, op, row_updated_at, payload_json, wait_table, wait_sync_id, deferred_at)
       VALUES ($1, 'ratings', $2, 'update', 'b', '{"note":"note-qz"}', 'enfants', $3, 'c')`,
      [E, `${syncId}#2025-03-05#2`, syncId],
    );
    // A material that happens to share the child's sync id keeps its own journal.
    await db.execute(
      "INSERT INTO sync_operations (table_name, row_id, op, payload_json, row_updated_at, created_at) VALUES ('materiel', $1, 'insert', '{}', 'a', 'b')",
      [syncId],
    );
    const markers = ['Zéphyrine', 'Quartzelle', 'arachides-qz', '0611223344', 'famille-qz', 'fièvre-qz', 'au parc-qz', 'note-qz', picture.slice(30, 90)];
    expect((await rowsHolding(markers)).length).toBeGreaterThan(8);

    await deleteEnfant(child.id);

    expect(await rowsHolding(markers)).toEqual([]);
    for (const table of KEPT) expect(await count(table)).toBe(0);
    // The deletion alone goes out, for the other devices.
    expect(await rows("SELECT table_name, op FROM sync_operations WHERE table_name IN ('enfants', 'materiel') ORDER BY id")).toEqual([
      { table_name: 'materiel', op: 'insert' },
      { table_name: 'enfants', op: 'delete' },
    ]);
    expect(existsSync(reportCopy)).toBe(false);
  });

  it('keeps no copy on a computer that does not sync', async () => {
    const child = { id: await createEnfant(INPUT) };
    await ratingRepo.upsert({ enfantId: child.id, planningDate: '2025-03-03', plageId: 1, activiteId: 'A', value: 'LOVED' });
    await ratingRepo.delete(child.id, '2025-03-03', 1);
    await (await getDb()).execute('DELETE FROM enfants WHERE id = $1', [child.id]);
    for (const table of KEPT) expect(await count(table)).toBe(0);
  });
});

describe('copies of deleted children', () => {
  /** A child deleted as a deletion from another device deletes it, with a rating set aside. */
  async function deletedChild(keptAt?: string): Promise<number> {
    const db = await getDb();
    const { lastInsertId: id } = await db.execute("INSERT INTO enfants (prenom, date_creation) VALUES ('Léa', 'c')");
    await db.execute("INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value) VALUES ($1, '2025-03-03', 1, 'A', 'OK')", [id]);
    await db.execute("INSERT INTO sync_row_state (table_name, sync_id, local_id, row_updated_at, deleted) VALUES ('enfants', $1, $2, 'b', 1)", [
      `${E}:${id}`, String(id),
    ]);
    await db.execute('DELETE FROM enfants WHERE id = $1', [id]);
    if (keptAt) for (const table of KEPT) await db.execute(`UPDATE ${table} SET kept_at = $1`, [keptAt]);
    return id;
  }

  it('are dropped once no conflict names them and every device has read the journal, or after 30 days', async () => {
    await connect();
    const id = await deletedChild();
    expect([await count('sync_deleted_enfants'), await count('sync_deleted_ratings')]).toEqual([1, 1]);
    await pruneKeptAside(false);
    expect(await count('sync_deleted_enfants')).toBe(1);
    const db = await getDb();
    await db.execute(
      `INSERT INTO sync_conflicts (table_name, row_id, local_payload_json, remote_payload_json, local_updated_at, remote_updated_at, detected_at)
       VALUES ('ratings', $1, 'null', '{}', 'a', 'b', 'c')`,
      [`${E}:${id}#2025-03-03#1`],
    );
    await pruneKeptAside(true);
    expect([await count('sync_deleted_enfants'), await count('sync_deleted_ratings')]).toEqual([1, 1]);
    await db.execute("UPDATE sync_conflicts SET resolved_at = 'd', resolution = 'local'");
    await pruneKeptAside(true);
    expect([await count('sync_deleted_enfants'), await count('sync_deleted_ratings')]).toEqual([0, 0]);

    await deletedChild(new Date(Date.now() - 31 * 24 * 3600 * 1000).toISOString());
    await deletedChild();
    await pruneKeptAside(false);
    expect([await count('sync_deleted_enfants'), await count('sync_deleted_ratings')]).toEqual([1, 1]);
  });

  it('all go once the last connection is removed', async () => {
    await connect();
    await deletedChild();
    await dropKeptAsideUnlessSyncing();
    expect(await count('sync_deleted_enfants')).toBe(1);
    await (await getDb()).execute('DELETE FROM cloud_credentials');
    await dropKeptAsideUnlessSyncing();
    for (const table of KEPT) expect(await count(table)).toBe(0);
  });
});
