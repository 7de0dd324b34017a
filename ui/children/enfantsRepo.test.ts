import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../db';
import { setPhotoDataUrlReader } from '../sync';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { closeJournal, openJournal } from '../test/journal';
import { ENFANT_COLUMNS, JOURNEE_ENTIERE, presenceDemiJournee, type EnfantInput } from './enfant';
import {
  archiveEnfant,
  createEnfant,
  deleteEnfant,
  getEnfant,
  listEnfants,
  listEnfantsArchives,
  unarchiveEnfant,
  updateEnfant,
} from './enfantsRepo';
import { photoPathToDataUrl } from '../photos';

let host: TestHost;
let commands: Array<{ cmd: string; query?: string }> = [];

beforeAll(async () => {
  host = await startTestHost();
  // As the boot wires it: the journal reads stored photos through photo storage.
  setPhotoDataUrlReader(photoPathToDataUrl);
  const ipc = (globalThis as unknown as { window: { __MIRABOU_IPC__: { invoke: (c: string, a?: unknown) => Promise<unknown> } } })
    .window.__MIRABOU_IPC__;
  const send = ipc.invoke.bind(ipc);
  ipc.invoke = (cmd, args) => {
    commands.push({ cmd, query: (args as { query?: string } | undefined)?.query });
    return send(cmd, args);
  };
});
afterAll(async () => {
  await host.stop();
});
beforeEach(async () => {
  const db = await getDb();
  await db.execute('DELETE FROM enfants');
  commands = [];
});

const input = (overrides: Partial<EnfantInput> = {}): EnfantInput => ({
  prenom: 'Léo',
  nom: null,
  date_naissance: '2023-04-02',
  genre: 'garcon',
  photo_path: null,
  jours_presence: ['lundi', 'mardi'],
  heure_arrivee: '08:00',
  heure_depart: '17:30',
  allergies: null,
  preferences: null,
  a_eviter: null,
  langue_maison: null,
  parent1_nom: null,
  parent1_tel: null,
  parent1_email: null,
  parent2_nom: null,
  parent2_tel: null,
  parent2_email: null,
  ...overrides,
});

async function rawRow(id: number) {
  const [row] = await (await getDb()).select<Record<string, unknown>>('SELECT * FROM enfants WHERE id = $1', [id]);
  return row;
}

const ISO_MS = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

describe('creating and reading a child', () => {
  it('knows every column of the table, and only those', async () => {
    const db = await getDb();
    const columns = await db.select<{ name: string }>("SELECT name FROM pragma_table_info('enfants')");
    expect([...ENFANT_COLUMNS].sort()).toEqual(columns.map((c) => c.name).sort());
  });

  it('stores trimmed texts, JSON presence and defaults, and reads the record back', async () => {
    const id = await createEnfant(
      input({
        prenom: '  Léo ',
        nom: '  ',
        allergies: ' arachide ',
        parent1_email: ' maman@exemple.fr ',
        demi_journees: { lundi: { matin: true, aprem: false } },
      }),
    );
    const row = await rawRow(id);
    expect(row).toMatchObject({
      prenom: 'Léo',
      nom: null,
      allergies: 'arachide',
      parent1_email: 'maman@exemple.fr',
      jours_presence_json: '["lundi","mardi"]',
      demi_journees_json: '{"lundi":{"matin":true,"aprem":false}}',
      autorisation_photos: 0,
      est_archive: 0,
      date_archivage: null,
      heure_sieste: null,
    });
    expect(row.date_creation).toMatch(ISO_MS);

    const enfant = await getEnfant(id);
    expect(enfant).toMatchObject({
      id,
      prenom: 'Léo',
      genre: 'garcon',
      jours_presence: ['lundi', 'mardi'],
      demi_journees: { lundi: { matin: true, aprem: false } },
      autorisation_photos: false,
      est_archive: false,
    });
    expect(await getEnfant(id + 1000)).toBeNull();
  });

  it('an absent half-day map is stored as {}', async () => {
    const id = await createEnfant(input());
    expect((await rawRow(id)).demi_journees_json).toBe('{}');
  });

  // Rows written by other code (the wizard, a peer, an old version) never fail a read.
  const readCases: Array<[string, Record<string, unknown>, Record<string, unknown>]> = [
    ['NULL presence reads as no day', { jours_presence_json: null }, { jours_presence: [] }],
    ['empty text presence', { jours_presence_json: '' }, { jours_presence: [] }],
    ['presence that is not JSON', { jours_presence_json: 'lundi' }, { jours_presence: [] }],
    ['presence that is an object', { jours_presence_json: '{"lundi":true}' }, { jours_presence: [] }],
    ['presence elements kept as stored', { jours_presence_json: '["mardi","lundi","x"]' }, { jours_presence: ['mardi', 'lundi', 'x'] }],
    ['half day without aprem is dropped', { demi_journees_json: '{"lundi":{"matin":true}}' }, { demi_journees: {} }],
    ['half days with a non-weekday key', { demi_journees_json: '{"monday":{"matin":true,"aprem":false}}' }, { demi_journees: {} }],
    ['half days as an array', { demi_journees_json: '[{"matin":true,"aprem":true}]' }, { demi_journees: {} }],
    ['half-day flags as numbers', { demi_journees_json: '{"lundi":{"matin":1,"aprem":0}}' }, { demi_journees: {} }],
    [
      'a good entry survives beside a bad one',
      { demi_journees_json: '{"lundi":"x","mardi":{"matin":false,"aprem":true,"extra":1}}' },
      { demi_journees: { mardi: { matin: false, aprem: true } } },
    ],
    ['gender with a capital', { genre: 'Fille' }, { genre: null }],
    ['unknown gender', { genre: 'autre' }, { genre: null }],
    ['authorisation true only for 1', { autorisation_sortie: 2, autorisation_photos: 1 }, { autorisation_sortie: false, autorisation_photos: true }],
  ];
  it.each(readCases)('%s', async (_, columns, expected) => {
    const names = Object.keys(columns);
    const db = await getDb();
    const { lastInsertId } = await db.execute(
      `INSERT INTO enfants (prenom, date_creation, ${names.join(', ')}) VALUES ('x', 'x', ${names.map((_, i) => `$${i + 1}`).join(', ')})`,
      Object.values(columns),
    );
    expect(await getEnfant(lastInsertId)).toMatchObject(expected);
  });

  it('a child with a NULL presence list comes on no day', async () => {
    const db = await getDb();
    const { lastInsertId } = await db.execute("INSERT INTO enfants (prenom, date_creation, jours_presence_json) VALUES ('x', 'x', NULL)");
    const enfant = (await getEnfant(lastInsertId))!;
    for (const jour of ['lundi', 'mardi', 'dimanche']) expect(presenceDemiJournee(enfant, jour)).toBeNull();
  });
});

describe('updating a child', () => {
  it('writes only the given fields, converted by kind', async () => {
    const id = await createEnfant(input({ nom: 'Martin', allergies: 'lait' }));
    await updateEnfant(id, {
      nom: '  ',
      autorisation_sortie: true,
      jours_presence: ['mercredi'],
      demi_journees: null as never,
      duree_sieste: 45,
      langue_maison: ' arabe ',
    });
    expect(await rawRow(id)).toMatchObject({
      nom: null,
      autorisation_sortie: 1,
      jours_presence_json: '["mercredi"]',
      demi_journees_json: '{}',
      duree_sieste: 45,
      langue_maison: 'arabe',
      allergies: 'lait',
      heure_arrivee: '08:00',
    });
  });

  it('with no editable field runs no SQL at all', async () => {
    const id = await createEnfant(input());
    commands = [];
    await updateEnfant(id, {});
    await updateEnfant(id, { id: 99, est_archive: true } as never);
    expect(commands).toEqual([]);
  });

  it('drops keys that are not editable fields, whatever they hold', async () => {
    const id = await createEnfant(input());
    await updateEnfant(id, { prenom: 'Zoé', est_archive: true, 'nom = 1, prenom': 'x' } as never);
    const row = await rawRow(id);
    expect(row).toMatchObject({ prenom: 'Zoé', est_archive: 0, nom: null });
    const update = commands.find((c) => c.query?.startsWith('UPDATE'));
    expect(update?.query).toBe('UPDATE enfants SET prenom = $1 WHERE id = $2');
  });

  it('refuses a blank first name (the column is NOT NULL) and changes nothing', async () => {
    const id = await createEnfant(input());
    await expect(updateEnfant(id, { prenom: '   ', nom: 'Martin' })).rejects.toBeTruthy();
    expect(await rawRow(id)).toMatchObject({ prenom: 'Léo', nom: null });
  });
});

describe('archiving, reactivating and deleting', () => {
  it('moves a child between the two lists, most recent archive first', async () => {
    const a = await createEnfant(input({ prenom: 'A' }));
    const b = await createEnfant(input({ prenom: 'B' }));
    const c = await createEnfant(input({ prenom: 'C' }));
    await archiveEnfant(a);
    await new Promise((r) => setTimeout(r, 5));
    await archiveEnfant(c);
    expect((await listEnfants()).map((e) => e.prenom)).toEqual(['B']);
    expect((await listEnfantsArchives()).map((e) => e.prenom)).toEqual(['C', 'A']);
    const archived = (await getEnfant(a))!;
    expect(archived.est_archive).toBe(true);
    expect(archived.date_archivage).toMatch(ISO_MS);

    await unarchiveEnfant(a);
    expect((await listEnfants()).map((e) => e.prenom)).toEqual(['A', 'B']);
    expect(await getEnfant(a)).toMatchObject({ est_archive: false, date_archivage: null });
    expect(b).toBeGreaterThan(a);
  });

  async function addHistory(id: number) {
    const db = await getDb();
    await db.execute(
      "INSERT INTO comptes_rendus_jour (enfant_id, date, created_at, updated_at) VALUES ($1, '2026-01-05', 'x', 'x')",
      [id],
    );
    await db.execute(
      "INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value) VALUES ($1, '2026-01-05', 1, 'ACT001', 'OK')",
      [id],
    );
  }
  const historyCount = async (id: number) => {
    const db = await getDb();
    const [a] = await db.select<{ n: number }>('SELECT count(*) AS n FROM comptes_rendus_jour WHERE enfant_id = $1', [id]);
    const [b] = await db.select<{ n: number }>('SELECT count(*) AS n FROM ratings WHERE enfant_id = $1', [id]);
    return a.n + b.n;
  };

  it('deletes the child with its daily reports and ratings', async () => {
    const id = await createEnfant(input());
    const other = await createEnfant(input({ prenom: 'Emma' }));
    await addHistory(id);
    await addHistory(other);
    await deleteEnfant(id);
    expect(await getEnfant(id)).toBeNull();
    expect(await historyCount(id)).toBe(0);
    expect(await historyCount(other)).toBe(2);
  });

  it('deletes nothing when one of its statements fails', async () => {
    const id = await createEnfant(input());
    await addHistory(id);
    const db = await getDb();
    await db.execute("CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON enfants BEGIN SELECT RAISE(ABORT, 'refused'); END");
    try {
      await expect(deleteEnfant(id)).rejects.toThrow(/refused/);
    } finally {
      await db.execute('DROP TRIGGER refuse_delete');
    }
    expect(await getEnfant(id)).not.toBeNull();
    expect(await historyCount(id)).toBe(2);
  });
});

describe('presenceDemiJournee', () => {
  const cases: Array<[string, string[], Record<string, unknown>, string, unknown]> = [
    ['absent day', ['mardi'], {}, 'lundi', null],
    ['present without entry: whole day', ['lundi'], {}, 'lundi', JOURNEE_ENTIERE],
    ['both halves off: whole day', ['lundi'], { lundi: { matin: false, aprem: false } }, 'lundi', JOURNEE_ENTIERE],
    ['morning only', ['lundi'], { lundi: { matin: true, aprem: false } }, 'lundi', { matin: true, aprem: false }],
    ['afternoon only', ['lundi'], { lundi: { matin: false, aprem: true } }, 'lundi', { matin: false, aprem: true }],
    ['entry for a day not present has no effect', [], { lundi: { matin: true, aprem: false } }, 'lundi', null],
  ];
  it.each(cases)('%s', (_, jours, demi, jour, expected) => {
    expect(presenceDemiJournee({ jours_presence: jours, demi_journees: demi }, jour)).toEqual(expected);
  });
});

describe('the write journal', () => {
  const DEVICE = 'dddddddd-0000-4000-8000-000000000000';

  beforeEach(() => openJournal(DEVICE));
  afterEach(async () => {
    await closeJournal();
    vi.restoreAllMocks();
  });

  async function operations() {
    const db = await getDb();
    const rows = await db.select<{ row_id: string; op: string; payload_json: string; row_updated_at: string }>(
      'SELECT row_id, op, payload_json, row_updated_at FROM sync_operations ORDER BY id',
    );
    return rows.map((r) => ({ rowId: r.row_id, op: r.op, payload: JSON.parse(r.payload_json), at: r.row_updated_at }));
  }

  it('records each write with what was passed, under the child\'s sync id', async () => {
    const id = await createEnfant(input({ prenom: ' Léo ', nom: '  ' }));
    await updateEnfant(id, { nom: '  ', autorisation_sortie: true });
    await updateEnfant(id, {});
    await archiveEnfant(id);
    await unarchiveEnfant(id);

    const ops = await operations();
    const row = `${DEVICE}:${id}`;
    expect(ops.map((o) => [o.rowId, o.op])).toEqual([
      [row, 'insert'],
      [row, 'update'],
      [row, 'update'],
      [row, 'update'],
    ]);
    const [created, updated, archived, reactivated] = ops;
    // An erasure keeps nothing of what the journal held of the child: the deletion alone goes out.
    await deleteEnfant(id);
    const [deleted, ...others] = await operations();
    expect(others).toEqual([]);
    expect(deleted).toMatchObject({ rowId: row, op: 'delete' });
    expect(created.payload).toMatchObject({ id, prenom: ' Léo ', nom: '  ', jours_presence: ['lundi', 'mardi'] });
    expect(created.payload.date_creation).toMatch(ISO_MS);
    expect(created.at).toBe(created.payload.date_creation);
    expect(updated.payload).toEqual({ id, nom: '  ', autorisation_sortie: true });
    expect(archived.payload).toEqual({ id, est_archive: true, date_archivage: archived.at });
    expect(reactivated.payload).toEqual({ id, est_archive: false, date_archivage: null });
    expect(deleted.payload).toEqual({ id });
  });

  it('sends a stored photo as its JPEG data URL', async () => {
    const photo = 'photos/0b7f9e2a-3c4d-4e5f-8a9b-0c1d2e3f4a5b.jpg';
    mkdirSync(join(host.dataDir, 'photos'), { recursive: true });
    writeFileSync(join(host.dataDir, photo), Buffer.from([0xff, 0xd8, 0xff, 0xd9]));
    const id = await createEnfant(input({ photo_path: photo }));
    expect((await rawRow(id)).photo_path).toBe(photo);
    const [op] = await operations();
    expect(op.payload.photo_path).toBe('data:image/jpeg;base64,/9j/2Q==');
  });

  it('records nothing for a delete that failed', async () => {
    const id = await createEnfant(input());
    const db = await getDb();
    await db.execute("CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON enfants BEGIN SELECT RAISE(ABORT, 'refused'); END");
    try {
      await expect(deleteEnfant(id)).rejects.toThrow(/refused/);
    } finally {
      await db.execute('DROP TRIGGER refuse_delete');
    }
    expect((await operations()).map((o) => o.op)).toEqual(['insert']);
  });
});
