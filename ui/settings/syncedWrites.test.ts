// Every write of a synced table carries its journal entry: each repository write runs against a
// fake journal sink while every statement sent to the host is watched, and a statement that
// writes a synced table for which the write gave no entry fails the test, unless the table is
// named below as a local-only part of that write. A raw write of a synced table is refused.
// It sits with the settings pages because it reaches every repository and the wizard.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { setFetesChoix } from '../catalogue/saison';
import { archiveEnfant, createEnfant, deleteEnfant, updateEnfant } from '../children';
import {
  SYNCED_TABLES,
  _allowFixtureWrites,
  closeDb,
  getDb,
  registerJournalSink,
  syncedTableWrittenBy,
  unjournaled,
  withTransaction,
  type SyncedWrite,
} from '../db';
import { createMateriel, deleteMateriel, updateMateriel } from '../material';
import { photosMomentRepo } from '../momentPhotos';
import { saveDayPlanning, savePlanningResult } from '../planning';
import { PROFIL_DEFAUT, saveJoursTravail, saveProfilComplet } from '../profile';
import { ratingRepo } from '../ratings';
import { upsertCompteRenduJour } from '../reports';
import { connectWriteJournal } from '../sync';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { resetCategories } from './reset/resetCategories';
import { addEnfantRapide, savePrenomAm, saveHorairesAccueil, updateEnfantRapide } from './wizard/wizardRepo';

let host: TestHost;
let enfant: number;
let materiel: number;
let photo: number;

const JOUR = '2026-03-02';
const MATERIEL = { nom: 'Ballons', photo_path: null, themes: ['motricite_globale'], categories: [], age_min_mois: 12, lieu: 'interieur' as const, notes: null };
const PLAGE = { plageId: 1, heure_debut: '09:30', heure_fin: '10:15', type: 'activite_dirigee', activite: null };

interface Case {
  name: string;
  run: () => Promise<unknown>;
  /** Tables whose entries the write must give. */
  journals: string[];
  /** Synced tables the write changes on this computer only, each for a reason given where it is written. */
  localOnly?: string[];
}

// Run in this order, each finds what it needs.
const CASES: Case[] = [
  { name: 'a new child', run: async () => (enfant = await createEnfant({ prenom: 'Jade', date_naissance: '2023-05-10' } as never)), journals: ['enfants'] },
  { name: 'a child edited', run: () => updateEnfant(enfant, { allergies: 'lait' }), journals: ['enfants'] },
  { name: 'a child archived', run: () => archiveEnfant(enfant), journals: ['enfants'] },
  { name: 'a child added by the wizard', run: () => addEnfantRapide('Noé', '2024-01-02'), journals: ['enfants'] },
  { name: 'a child edited by the wizard', run: () => updateEnfantRapide(enfant, 'Jade', '2023-05-11'), journals: ['enfants'] },
  { name: 'a new material item', run: async () => (materiel = await createMateriel(MATERIEL)), journals: ['materiel'] },
  { name: 'a material item edited', run: () => updateMateriel(materiel, { ...MATERIEL, nom: 'Balles' }), journals: ['materiel'] },
  { name: 'a planned day', run: () => saveDayPlanning(1, JOUR, [PLAGE] as never), journals: ['planning'] },
  {
    name: 'a generator run',
    run: () => savePlanningResult(1, { joursPlanifies: [{ date: JOUR, plages: [PLAGE] }], statistiques: {} } as never, {}),
    journals: ['planning'],
  },
  { name: 'the profile', run: () => saveProfilComplet({ ...PROFIL_DEFAUT, prenom: 'Marie' }), journals: ['profil_am'] },
  { name: 'her first name in the wizard', run: () => savePrenomAm('Marie'), journals: ['profil_am'] },
  { name: 'her hours in the wizard', run: () => saveHorairesAccueil('07:30', '18:00'), journals: [], localOnly: ['profil_am'] },
  { name: 'her working days', run: () => saveJoursTravail({ lundi: { matin: true, aprem: true } }), journals: [], localOnly: ['profil_am'] },
  { name: 'a rating', run: () => ratingRepo.upsert({ enfantId: enfant, planningDate: JOUR, plageId: 1, activiteId: 'ACT001', value: 'LOVED' }), journals: ['ratings'] },
  { name: 'a rating word', run: () => ratingRepo.upsertNote(enfant, JOUR, 1, 'ACT001', 'a ri'), journals: ['ratings'] },
  { name: 'a rating word cleared', run: () => ratingRepo.upsertNote(enfant, JOUR, 1, 'ACT001', null), journals: ['ratings'] },
  { name: 'a rating deleted', run: () => ratingRepo.delete(enfant, JOUR, 1), journals: ['ratings'] },
  { name: 'a daily report', run: () => upsertCompteRenduJour({ enfantId: enfant, date: JOUR, motLibre: 'belle journée' } as never), journals: ['comptes_rendus_jour'] },
  {
    name: 'a photo of the moment',
    run: async () => (photo = (await photosMomentRepo.ajouterPhoto({ enfantId: enfant, date: JOUR, plageId: 1, activiteId: null, photoPath: 'photos/a.jpg' })).id),
    journals: ['photos_moment'],
  },
  { name: 'a photo caption', run: () => photosMomentRepo.setLegende(photo, 'au parc'), journals: ['photos_moment'] },
  { name: 'a photo left out of the report', run: () => photosMomentRepo.setInclusion(photo, false), journals: ['photos_moment'] },
  { name: 'old photos let go', run: () => photosMomentRepo.purgeRetention(new Date(2027, 0, 1)), journals: [], localOnly: ['photos_moment'] },
  { name: 'a photo deleted', run: () => photosMomentRepo.supprimer(photo), journals: ['photos_moment'] },
  { name: 'the special days chosen', run: () => setFetesChoix({ noel: 'oui' } as never), journals: ['settings'] },
  { name: 'a material item deleted', run: () => deleteMateriel(materiel), journals: ['materiel'] },
  // The child's own ratings and reports go with it on every device: its deletion carries them.
  { name: 'a child deleted', run: () => deleteEnfant(enfant), journals: ['enfants'], localOnly: ['ratings', 'comptes_rendus_jour'] },
  {
    name: 'a reset',
    run: () => resetCategories(['planning', 'materiel', 'enfants', 'profil']),
    journals: [],
    localOnly: ['planning', 'materiel', 'photos_moment', 'comptes_rendus_jour', 'enfants', 'profil_am'],
  },
];

type Invoke = (cmd: string, args?: unknown) => Promise<unknown>;
const ipc = () => (globalThis as unknown as { window: { __MIRABOU_IPC__: { invoke: Invoke } } }).window.__MIRABOU_IPC__;

let entries: SyncedWrite[] = [];
let written: string[] = [];
let send: Invoke;

beforeAll(async () => {
  host = await startTestHost();
  const d = await getDb();
  await d.execute("INSERT INTO materiel (nom, themes_json, date_creation) VALUES ('Cubes', '[]', 'x')");
  send = ipc().invoke;
  ipc().invoke = async (cmd, args) => {
    const query = (args as { query?: string } | undefined)?.query ?? '';
    const table = cmd === 'plugin:sql|execute' ? syncedTableWrittenBy(query) : null;
    if (table) written.push(table);
    return send(cmd, args);
  };
});
afterAll(async () => {
  ipc().invoke = send;
  await closeDb();
  await host.stop();
});

describe('a write of a synced table', { timeout: 120_000 }, () => {
  beforeEach(() => {
    _allowFixtureWrites(false);
    registerJournalSink({
      open: async () => 'device-a',
      record: async (_tx, entry) => void entries.push(entry),
      stamp: async (_tx, _table, _row, wanted) => wanted,
    });
  });
  afterEach(() => {
    _allowFixtureWrites(true);
    connectWriteJournal();
  });

  it('gives the journal an entry for every synced table it changes, but for its named local-only parts', async () => {
    for (const { name, run, journals, localOnly = [] } of CASES) {
      entries = [];
      written = [];
      await run();
      const journaled = [...new Set(entries.map((e) => e.tableName))];
      expect(journaled.sort(), name).toEqual([...journals].sort());
      const unjournaledTables = written.filter((t) => !journaled.includes(t));
      expect([...new Set(unjournaledTables)].sort(), name).toEqual([...new Set(localOnly.filter((t) => !journals.includes(t)))].sort());
    }
  });

  it('covers every synced table with at least one repository write', () => {
    const covered = new Set(CASES.flatMap((c) => c.journals));
    for (const table of Object.keys(SYNCED_TABLES)) expect(covered, table).toContain(table);
  });

  it.each([
    ['through the shared handle', async (sql: string) => (await getDb()).execute(sql, [1])],
    ['inside a transaction', (sql: string) => withTransaction((tx) => tx.execute(sql, [1]))],
  ])('is refused when raw, %s, and nothing is written', async (_, run) => {
    for (const table of Object.keys(SYNCED_TABLES)) {
      for (const sql of [
        `UPDATE ${table} SET id = id WHERE id = $1`,
        `DELETE FROM ${table} WHERE id = $1`,
        `INSERT OR REPLACE INTO "${table}" (id) VALUES ($1)`,
        `SELECT $1; update ${table} set id = id`,
      ]) {
        written = [];
        await expect(run(sql), sql).rejects.toThrow(/refused: a write to the synced table/);
        expect(written, sql).toEqual([]);
      }
    }
  });

  it('passes for the merge and a local-only path, which name their reason', async () => {
    const d = await getDb();
    await expect(unjournaled(d, 'test: a row left as a peer wrote it').execute('UPDATE enfants SET nom = nom WHERE id = $1', [0])).resolves.toBeDefined();
    expect(() => unjournaled(d, ' ')).toThrow(/reason/);
    // Other tables, and a conflict clause that updates, are not synced writes.
    await expect(d.execute('UPDATE rituels SET nom = nom WHERE id = $1', [0])).resolves.toBeDefined();
    expect(syncedTableWrittenBy('INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value')).toBeNull();
  });
});
