// Every journaled write of the repositories is stored together with its journal entry: a journal
// entry that cannot be written takes the change back, and a process killed between the two
// leaves both or neither. It sits with the settings pages because it reaches every repository.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { setFetesChoix } from '../catalogue/saison';
import { archiveEnfant, createEnfant, deleteEnfant, updateEnfant } from '../children';
import { closeDb, getDb } from '../db';
import { createMateriel, deleteMateriel, updateMateriel } from '../material';
import { saveDayPlanning } from '../planning';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { closeJournal, openJournal } from '../test/journal';
import { photosMomentRepo } from '../momentPhotos';
import { ratingRepo } from '../ratings';
import { upsertCompteRenduJour } from '../reports';
import { PROFIL_DEFAUT, saveProfilComplet } from '../profile';

let host: TestHost;
let enfant: number;
let materiel: number;
let photo: number;

const JOUR = '2026-03-02';
const MATERIEL = { nom: 'Ballons', photo_path: null, themes: ['motricite_globale'], categories: [], age_min_mois: 12, lieu: 'interieur' as const, notes: null };
const PLAGE = { plageId: 1, heure_debut: '09:30', heure_fin: '10:15', type: 'activite_dirigee', activite: null };

// Each journaled write, with the table it changes. Run in this order, each finds what it needs.
const WRITES: [string, string, () => Promise<unknown>][] = [
  ['a new child', 'enfants', () => createEnfant({ prenom: 'Jade', date_naissance: '2023-05-10' } as never)],
  ['a child edited', 'enfants', () => updateEnfant(enfant, { allergies: 'lait' })],
  ['a child archived', 'enfants', () => archiveEnfant(enfant)],
  ['a new material item', 'materiel', () => createMateriel(MATERIEL)],
  ['a material item edited', 'materiel', () => updateMateriel(materiel, { ...MATERIEL, nom: 'Balles' })],
  ['a material item deleted', 'materiel', () => deleteMateriel(materiel)],
  ['a planned day', 'planning', () => saveDayPlanning(1, JOUR, [PLAGE] as never)],
  ['the profile', 'profil_am', () => saveProfilComplet({ ...PROFIL_DEFAUT, prenom: 'Marie' })],
  ['a rating', 'ratings', () => ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 1, activiteId: 'ACT001', value: 'LOVED' })],
  ['a rating word', 'ratings', () => ratingRepo.upsertNote(enfant, JOUR, 1, 'ACT001', 'a ri')],
  ['a rating deleted', 'ratings', () => ratingRepo.delete(enfant, JOUR, 1)],
  ['a daily report', 'comptes_rendus_jour', () => upsertCompteRenduJour({ enfantId: enfant, date: JOUR, motLibre: 'belle journée' } as never)],
  ['a photo of the moment', 'photos_moment', () => photosMomentRepo.ajouterPhoto({ enfantId: enfant, date: JOUR, plageId: 1, activiteId: null, photoPath: 'photos/a.jpg' })],
  ['a photo caption', 'photos_moment', () => photosMomentRepo.setLegende(photo, 'au parc')],
  ['a photo deleted', 'photos_moment', () => photosMomentRepo.supprimer(photo)],
  ['the special days chosen', 'settings', () => setFetesChoix({ noel: 'oui' } as never)],
  ['a child deleted', 'enfants', () => deleteEnfant(enfant)],
];

const db = async () => getDb();
const dump = async (table: string) => (await db()).select(`SELECT * FROM ${table} ORDER BY rowid`);
const journalCount = async () => (await (await db()).select<{ n: number }>('SELECT count(*) AS n FROM sync_operations'))[0].n;

async function seed() {
  const d = await db();
  await d.execute('DELETE FROM enfants');
  enfant = (await d.execute("INSERT INTO enfants (prenom, date_creation) VALUES ('Léa', 'x')")).lastInsertId;
  materiel = (await d.execute("INSERT INTO materiel (nom, themes_json, date_creation) VALUES ('Cubes', '[]', 'x')")).lastInsertId;
  photo = (
    await d.execute(
      "INSERT INTO photos_moment (enfant_id, date, photo_path, inclure_compte_rendu, created_at) VALUES ($1, $2, 'photos/b.jpg', 1, 'x')",
      [enfant, JOUR],
    )
  ).lastInsertId;
  await ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 1, activiteId: 'ACT001', value: 'OK' });
}

beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});

describe('a journaled write', { timeout: 120_000 }, () => {
  beforeEach(async () => {
    await openJournal('device-a');
    await seed();
  });
  afterEach(async () => {
    await (await db()).execute('DROP TRIGGER IF EXISTS temp.journal_refuse').catch(() => undefined);
    await closeJournal();
  });

  it('is rolled back whole when its journal entry cannot be written, and stored with it otherwise', async () => {
    for (const [name, table, write] of WRITES) {
      const before = await dump(table);
      const entries = await journalCount();
      await (await db()).execute(
        "CREATE TEMP TRIGGER journal_refuse BEFORE INSERT ON sync_operations BEGIN SELECT RAISE(ABORT, 'journal refusé'); END",
      );
      await expect(write(), name).rejects.toMatchObject({ kind: 'database', detail: 'journal refusé' });
      expect(await dump(table), name).toEqual(before);
      await (await db()).execute('DROP TRIGGER temp.journal_refuse');

      const result = await write();
      if (name === 'a new child') enfant = result as number;
      if (name === 'a new material item') materiel = result as number;
      if (name === 'a photo of the moment') photo = (result as { id: number }).id;
      expect(await dump(table), name).not.toEqual(before);
      if (name === 'a child deleted') {
        // An erasure leaves the deletion as the child's only trace in the journal.
        const ops = await (await db()).select("SELECT table_name, op FROM sync_operations WHERE table_name = 'enfants'");
        expect(ops, name).toEqual([{ table_name: 'enfants', op: 'delete' }]);
      } else {
        expect(await journalCount(), name).toBe(entries + 1);
      }
    }
  });

  it('records nothing, and still writes, on a device that does not sync', async () => {
    await closeJournal();
    await (await db()).execute('DELETE FROM sync_operations');
    const id = await createEnfant({ prenom: 'Noé' } as never);
    await updateEnfant(id, { allergies: 'œuf' });
    expect(await (await db()).select('SELECT allergies FROM enfants WHERE id = $1', [id])).toEqual([{ allergies: 'œuf' }]);
    expect(await journalCount()).toBe(0);
  });
});

// The host is killed with SIGKILL at the moment the interface sends the statement named, after
// the child's row was written in the same transaction.
describe('a write killed half way', { timeout: 120_000 }, () => {
  type Invoke = (cmd: string, args?: unknown) => Promise<unknown>;
  const ipc = () => (globalThis as unknown as { window: { __MIRABOU_IPC__: { invoke: Invoke } } }).window.__MIRABOU_IPC__;

  it.each([
    ['before its journal entry', (q: string) => q.includes('INSERT INTO sync_operations')],
    ['before its commit', (q: string) => q === 'COMMIT'],
  ])('%s leaves neither the change nor its entry', async (_, killAt) => {
    await openJournal('device-a');
    await seed();
    const send = ipc().invoke;
    let killed = false;
    ipc().invoke = async (cmd, args) => {
      const query = (args as { query?: string } | undefined)?.query ?? '';
      if (!killed && cmd === 'plugin:sql|execute' && killAt(query)) {
        killed = true;
        await host.kill();
      }
      return send(cmd, args);
    };
    try {
      await expect(updateEnfant(enfant, { allergies: 'arachide' })).rejects.toBeDefined();
    } finally {
      ipc().invoke = send;
    }
    expect(killed).toBe(true);
    await closeDb();
    await host.restart();
    const d = await db();
    expect(await d.select('SELECT allergies FROM enfants WHERE id = $1', [enfant])).toEqual([{ allergies: null }]);
    expect(await d.select("SELECT count(*) AS n FROM sync_operations WHERE table_name = 'enfants' AND op = 'update'")).toEqual([
      { n: 0 },
    ]);
  });
});
