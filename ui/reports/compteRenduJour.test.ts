import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { getDb } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { closeJournal, openJournal } from '../test/journal';
import {
  getCompteRenduJour,
  listComptesRendusJour,
  setCompteRenduFilePath,
  upsertCompteRenduJour,
  type CompteRenduJourInput,
} from './compteRenduJour';
import {
  TropDePhotosError,
  photosForReport,
  photosMomentRepo,
  type PhotoMoment,
  type PhotoMomentInput,
} from '../momentPhotos';

let host: TestHost;

beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await host.stop();
});

const ISO_MS = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

const report = (overrides: Partial<CompteRenduJourInput> = {}): CompteRenduJourInput => ({
  enfantId: 3,
  date: '2026-05-01',
  inclureActivites: true,
  arrivee: '08:15',
  depart: '17:30',
  repasAppetit: 'moyen',
  repasNote: null,
  gouterAppetit: null,
  gouterNote: null,
  biberons: null,
  sieste: '13h – 14h30',
  change: '  RAS  ',
  selles: 'non',
  humeur: 'calme',
  temperature: '   ',
  sante: null,
  motLibre: 'une belle journée',
  affaires: null,
  ...overrides,
});

async function sql<T = Record<string, unknown>>(query: string, values: unknown[] = []): Promise<T[]> {
  return (await getDb()).select<T>(query, values);
}

describe('daily report record', () => {
  beforeEach(async () => {
    await (await getDb()).execute('DELETE FROM comptes_rendus_jour');
    await openJournal('device-a');
  });
  afterAll(closeJournal);

  it('saves once per child and date: a second save replaces the content, keeps created_at and file_path, journals its own time', async () => {
    await upsertCompteRenduJour(report());
    const first = await getCompteRenduJour(3, '2026-05-01');
    expect(first).toMatchObject({ change: 'RAS', temperature: null, selles: 'non', inclureActivites: true, arrivee: '08:15' });
    expect(first!.createdAt).toMatch(ISO_MS);
    await setCompteRenduFilePath(3, '2026-05-01', '/exports/3-Lea/compte-rendu-jour-2026-05-01.pdf');

    await new Promise((r) => setTimeout(r, 5));
    await upsertCompteRenduJour(report({ sieste: null, change: 'RAS', inclureActivites: false, repasAppetit: null }));
    const rows = await sql('SELECT * FROM comptes_rendus_jour');
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({
      created_at: first!.createdAt,
      file_path: '/exports/3-Lea/compte-rendu-jour-2026-05-01.pdf',
      sieste: null,
      inclure_activites: 0,
      repas_appetit: null,
    });
    expect(rows[0].updated_at).not.toBe(first!.updatedAt);

    const ops = await sql<{ table_name: string; row_id: string; op: string; payload_json: string; row_updated_at: string }>(
      'SELECT table_name, row_id, op, payload_json, row_updated_at FROM sync_operations ORDER BY id',
    );
    expect(ops.map((o) => [o.table_name, o.row_id, o.op])).toEqual([
      ['comptes_rendus_jour', 'device-a:3#2026-05-01', 'update'],
      ['comptes_rendus_jour', 'device-a:3#2026-05-01', 'update'],
    ]);
    const payload = JSON.parse(ops[1].payload_json);
    expect(Object.keys(payload)).toEqual([
      'enfant_sync_id', 'date', 'inclure_activites', 'arrivee', 'depart', 'repas_appetit', 'repas_note', 'gouter_appetit',
      'gouter_note', 'biberons', 'sieste', 'change', 'selles', 'humeur', 'temperature', 'sante', 'mot_libre', 'affaires', 'created_at',
    ]);
    // The companion learns the time of this save, not the first one the local row keeps.
    expect(payload).toMatchObject({ enfant_sync_id: 'device-a:3', inclure_activites: 0, change: 'RAS', created_at: ops[1].row_updated_at });
    expect(payload.created_at).not.toBe(first!.createdAt);
  });

  it('lists the child’s reports newest first with their stored paths; a path for a missing report changes nothing', async () => {
    await upsertCompteRenduJour(report({ date: '2026-04-30' }));
    await upsertCompteRenduJour(report({ date: '2026-05-02' }));
    await upsertCompteRenduJour(report({ enfantId: 4 }));
    await setCompteRenduFilePath(3, '2026-05-02', '/x.pdf');
    await setCompteRenduFilePath(3, '2026-01-01', '/nothing.pdf');
    expect(await listComptesRendusJour(3)).toEqual([
      { date: '2026-05-02', filePath: '/x.pdf' },
      { date: '2026-04-30', filePath: null },
    ]);
    expect(await getCompteRenduJour(3, '2026-01-01')).toBeNull();
  });
});

const JPEG = 'data:image/jpeg;base64,/9j/4AAQSkZJRg==';
const photo = (overrides: Partial<PhotoMomentInput> = {}): PhotoMomentInput => ({
  enfantId: 3,
  date: '2026-05-01',
  plageId: 12,
  activiteId: 'ACT01',
  photoPath: JPEG,
  ...overrides,
});

describe('photos of the moment', () => {
  beforeEach(async () => {
    await (await getDb()).execute('DELETE FROM photos_moment');
    await openJournal('device-a');
  });
  afterAll(closeJournal);

  it('takes two photos per child, date and slot, photos outside any slot counting as a slot of their own', async () => {
    await photosMomentRepo.ajouterPhoto(photo());
    await photosMomentRepo.ajouterPhoto(photo({ legende: 'au parc' }));
    await expect(photosMomentRepo.ajouterPhoto(photo())).rejects.toMatchObject({ name: 'TropDePhotosError', max: 2 });
    await photosMomentRepo.ajouterPhoto(photo({ plageId: 13 }));
    await photosMomentRepo.ajouterPhoto(photo({ plageId: null }));
    await photosMomentRepo.ajouterPhoto(photo({ plageId: null }));
    const third = photosMomentRepo.ajouterPhoto(photo({ plageId: null }));
    await expect(third).rejects.toBeInstanceOf(TropDePhotosError);
    await expect(third).rejects.toThrow('[photos-moment.repo] 2 photos maximum pour cette activité');
    expect(await photosMomentRepo.listPourEnfantEtJour(3, '2026-05-01')).toHaveLength(5);
  });

  it('refuses a malformed date or an empty photo and writes nothing', async () => {
    await expect(photosMomentRepo.ajouterPhoto(photo({ date: '2026-5-1' }))).rejects.toThrow(
      '[photos-moment.repo] date format invalide : 2026-5-1',
    );
    await expect(photosMomentRepo.ajouterPhoto(photo({ photoPath: '   ' }))).rejects.toThrow('[photos-moment.repo] photo vide');
    await expect(photosMomentRepo.listPourEnfantEtJour(3, '2026-5-1')).rejects.toThrow('date format invalide');
    // Only the pattern is checked, not the calendar.
    expect(await photosMomentRepo.listPourEnfantEtJour(3, '2026-13-45')).toEqual([]);
    expect(await sql('SELECT count(*) AS n FROM photos_moment')).toEqual([{ n: 0 }]);
  });

  it('changes captions and inclusion, deletes, and journals each change', async () => {
    const added = await photosMomentRepo.ajouterPhoto(photo());
    expect(added).toMatchObject({ legende: null, inclureCompteRendu: true, updatedAt: null });
    await photosMomentRepo.setLegende(added.id, '  au parc ');
    await photosMomentRepo.setInclusion(added.id, false);
    const [changed] = await photosMomentRepo.listPourJour('2026-05-01');
    expect(changed).toMatchObject({ legende: 'au parc', inclureCompteRendu: false });
    expect(changed.updatedAt).toMatch(ISO_MS);
    await photosMomentRepo.setLegende(added.id, '   ');
    await photosMomentRepo.supprimer(added.id);
    const ops = await sql<{ op: string; payload_json: string }>(
      "SELECT op, payload_json FROM sync_operations WHERE table_name = 'photos_moment' ORDER BY id",
    );
    expect(ops.map((o) => o.op)).toEqual(['insert', 'update', 'update', 'update', 'delete']);
    expect(Object.keys(JSON.parse(ops[0].payload_json))).toEqual([
      'enfant_sync_id', 'date', 'plage_id', 'activite_id', 'photo_path', 'legende', 'inclure_compte_rendu', 'created_at',
    ]);
    expect(JSON.parse(ops[3].payload_json)).toMatchObject({ legende: null, inclure_compte_rendu: 0 });
    expect(ops[4].payload_json).toBe('{}');
  });

  it('keeps the photos of the last 30 days and journals no purge', async () => {
    for (const date of ['2026-04-29', '2026-04-30', '2026-05-01', '2026-05-31']) {
      await photosMomentRepo.ajouterPhoto(photo({ date, plageId: null }));
    }
    await (await getDb()).execute('DELETE FROM sync_operations');
    expect(await photosMomentRepo.purgeRetention(new Date(2026, 4, 31, 9))).toBe(2);
    expect((await sql<{ date: string }>('SELECT date FROM photos_moment ORDER BY date')).map((r) => r.date)).toEqual([
      '2026-05-01',
      '2026-05-31',
    ]);
    expect(await photosMomentRepo.purgePhotosAvant('2026-01-01')).toBe(0);
    expect(await sql('SELECT count(*) AS n FROM sync_operations')).toEqual([{ n: 0 }]);
  });
});

describe('photos a report carries', () => {
  const moment = (photoPath: string, overrides: Partial<PhotoMoment> = {}): PhotoMoment => ({
    id: 1,
    enfantId: 3,
    date: '2026-05-01',
    plageId: null,
    activiteId: null,
    photoPath,
    legende: null,
    inclureCompteRendu: true,
    createdAt: 'x',
    updatedAt: null,
    ...overrides,
  });
  const phone = `data:image/jpeg;base64,${'A'.repeat(6_000_000)}`;
  it.each([
    ['a JPEG data URL with no caption', moment(JPEG), true],
    ['a PNG data URL', moment('data:image/png;base64,iVBORw0KGgo='), true],
    ['a phone photo of several megabytes (the report prints it fitted)', moment(phone), true],
    ['a stored file path', moment('photos/0b6a0e5e-9a40-4f38-9a85-0e4f1c6f2f11.jpg'), false],
    ['another image type', moment('data:image/svg+xml;base64,PHN2Zz4='), false],
    ['a data URL that is not Base64', moment('data:image/jpeg,abc'), false],
    ['a photo not marked for the report', moment(JPEG, { inclureCompteRendu: false }), false],
  ])('%s', (_, p, kept) => {
    expect(photosForReport([p])).toEqual(kept ? [{ dataUrl: p.photoPath, legende: null }] : []);
  });

  it('keeps the order given', () => {
    const list = [moment(JPEG, { legende: 'un' }), moment('photos/x.jpg'), moment('data:image/png;base64,AA', { legende: 'deux' })];
    expect(photosForReport(list).map((p) => p.legende)).toEqual(['un', 'deux']);
  });
});
