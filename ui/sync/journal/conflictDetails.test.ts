// How a conflict is named and what it shows, against the real host. The two sides are made as the
// sync cycle makes them: the other device's change is a payload written by the repositories' own
// journaling, this device's version is the row the merger reads when it records the conflict.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { createEnfant, updateEnfant, archiveEnfant, type EnfantInput } from '../../children';
import { closeDb, getDb, setSettings } from '../../db';
import { createMateriel, updateMateriel, type MaterielInput } from '../../material';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { ratingRepo } from '../../ratings';
import type { SyncConflict } from './bookkeeping';
import { conflictFieldLabelKeys, describeSyncConflict, type ConflictField, type ShownValue } from './conflictDetails';
import { DEVICE_UUID_SETTINGS_KEY, _resetDeviceUuidCache } from './deviceIdentity';
import { RepoMergeHandler } from './repoMerge';
import { syncIdDeLEnfant } from './syncIds';
import { _resetPairingActiveCache } from './trackWrite';

const D = 'dddddddd-0000-4000-8000-000000000000';
let host: TestHost;
let childId: number;

beforeAll(async () => {
  host = await startTestHost();
  await setSettings(DEVICE_UUID_SETTINGS_KEY, D);
  _resetDeviceUuidCache();
  const db = await getDb();
  const { lastInsertId } = await db.execute("INSERT INTO enfants (prenom, date_creation) VALUES ('Zoé', '2025-01-01')");
  childId = lastInsertId;
  // A cloud connection opens the journal's gate.
  await db.execute(
    `INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at)
     VALUES ('dropbox', 'enc', $1, 'c', 'u')`,
    [D],
  );
  _resetPairingActiveCache();
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});

const conflict = (tableName: string, rowId: string, mine: object = {}, theirs: object = {}) =>
  ({ id: 1, tableName, rowId, localPayloadJson: JSON.stringify(mine), remotePayloadJson: JSON.stringify(theirs) }) as SyncConflict;

it.each([
  ['a child by first name', () => conflict('enfants', `${D}:3`, { prenom: 'Léa' }, { prenom: 'Léa ' }), 'Léa', null],
  ['a material by name, from the other side when mine has none', () => conflict('materiel', 'x', {}, { nom: 'ballon' }), 'ballon', null],
  ['a planning by its date', () => conflict('planning', '2025-03-04'), null, '2025-03-04'],
  ['a rating by child and date', () => conflict('ratings', `${D}:${childId}#2025-03-05#2`), 'Zoé', '2025-03-05'],
  ['a report by child and date', () => conflict('comptes_rendus_jour', `${D}:${childId}#2025-03-06`), 'Zoé', '2025-03-06'],
  ['a report of a child unknown here', () => conflict('comptes_rendus_jour', 'other:9#2025-03-06'), null, '2025-03-06'],
  ['the profile, by its table alone', () => conflict('profil_am', '1'), null, null],
])('names %s', async (_label, make, record, date) => {
  expect(await describeSyncConflict(make())).toMatchObject({ record, date });
});

describe('the fields of a conflict, with both sides written by the real code', () => {
  const child: EnfantInput = {
    prenom: 'Léa',
    nom: 'Martin',
    date_naissance: '2023-04-02',
    genre: 'fille',
    photo_path: null,
    jours_presence: ['lundi', 'mardi'],
    demi_journees: { lundi: { matin: true, aprem: true }, mardi: { matin: true, aprem: false } },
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
  };
  const material: MaterielInput = {
    nom: 'Ballon',
    photo_path: null,
    themes: ['motricite'],
    categories: ['balles'],
    age_min_mois: 12,
    lieu: 'exterieur',
    notes: 'mousse',
  };

  beforeEach(async () => {
    await (await getDb()).execute('DELETE FROM sync_operations');
  });

  /** The payload of the latest journaled write of `table`: what the other device would send. */
  async function lastJournaled(table: string): Promise<string> {
    const rows = await (await getDb()).select<{ payload_json: string }>(
      'SELECT payload_json FROM sync_operations WHERE table_name = $1 ORDER BY id DESC LIMIT 1',
      [table],
    );
    return rows[0].payload_json;
  }

  /**
   * The conflict the cycle records when the change journaled by `theirs` loses against this
   * device's row `syncId`, as `mine` leaves it.
   */
  async function conflictOf(table: string, syncId: string, theirs: () => Promise<unknown>, mine: () => Promise<unknown> = async () => {}) {
    await theirs();
    const remotePayloadJson = await lastJournaled(table);
    await mine();
    const local = await new RepoMergeHandler(D).getLocalPayload(table, syncId);
    return { id: 1, tableName: table, rowId: syncId, localPayloadJson: JSON.stringify(local), remotePayloadJson } as SyncConflict;
  }

  const text = (t: string): ShownValue => ({ kind: 'text', text: t });
  const none: ShownValue = { kind: 'none' };
  const flag = (on: boolean): ShownValue => ({ kind: 'flag', on });

  it.each<[string, (id: number) => Promise<unknown>, (id: number) => Promise<unknown>, Partial<ConflictField>[]]>([
    [
      'a first name changed on the other side: that field alone, under its label',
      (id) => updateEnfant(id, { prenom: 'Léonie' }),
      async () => {},
      [{ name: 'prenom', labelKey: 'reglages.sync.field.prenom', mine: text('Léa'), theirs: text('Léonie') }],
    ],
    [
      'a list field, once, under its journal name',
      (id) => updateEnfant(id, { jours_presence: ['lundi', 'jeudi'] }),
      async () => {},
      [{ name: 'jours_presence', labelKey: 'reglages.sync.field.jours_presence', mine: text('lundi, mardi'), theirs: text('lundi, jeudi') }],
    ],
    [
      'an unchanged list, map and first name sent along with a changed allergy',
      (id) => updateEnfant(id, { ...child, prenom: ' Léa ', allergies: 'lait' }),
      async () => {},
      [{ name: 'allergies', mine: none, theirs: text('lait') }],
    ],
    [
      'a permission given on the other side, a boolean against the stored 0',
      (id) => updateEnfant(id, { autorisation_photos: true }),
      async () => {},
      [{ name: 'autorisation_photos', labelKey: 'reglages.sync.field.autorisation_photos', mine: flag(false), theirs: flag(true) }],
    ],
    [
      'an archiving on the other side',
      (id) => archiveEnfant(id),
      async () => {},
      [{ name: 'est_archive', mine: flag(false), theirs: flag(true) }, { name: 'date_archivage', mine: none }],
    ],
    [
      'both sides changed the same field',
      (id) => updateEnfant(id, { heure_depart: '18:00' }),
      (id) => updateEnfant(id, { heure_depart: '16:45' }),
      [{ name: 'heure_depart', mine: text('16:45'), theirs: text('18:00') }],
    ],
  ])('a child: %s', async (_label, theirs, mine, expected) => {
    // The other device's edit is made on a twin of the child, so that this device's row keeps its own values.
    const id = await createEnfant(child);
    const twin = await createEnfant(child);
    const details = await describeSyncConflict(await conflictOf('enfants', `${D}:${id}`, () => theirs(twin), () => mine(id)));
    expect(details.record).toBe('Léa');
    expect(details.fields).toHaveLength(expected.length);
    expected.forEach((field, i) => expect(details.fields[i]).toMatchObject(field));
  });

  const PICTURE = 'data:image/jpeg;base64,/9j/2Q==';
  it.each<[string, Partial<MaterielInput>, ConflictField[]]>([
    [
      'only the place differs, not the name sent with a trailing space nor the lists',
      { nom: 'Ballon ', lieu: 'interieur' },
      [{ name: 'lieu', labelKey: 'reglages.sync.field.lieu', mine: text('exterieur'), theirs: text('interieur') }],
    ],
    [
      'a new picture is shown as a picture',
      { photo_path: PICTURE },
      [{ name: 'photo_path', labelKey: 'reglages.sync.field.photo_path', mine: none, theirs: { kind: 'picture', src: PICTURE } }],
    ],
  ])('a material, whose whole item comes back: %s', async (_label, change, expected) => {
    const id = await createMateriel(material);
    const twin = await createMateriel(material);
    const c = await conflictOf('materiel', `${D}:${id}`, () => updateMateriel(twin, { ...material, ...change }));
    expect((await describeSyncConflict(c)).fields).toEqual(expected);
  });

  it('a rating: only its value, not the child, date, slot or creation time it carries', async () => {
    const rating = { enfantId: childId, planningDate: '2025-03-05', plageId: 2, activiteId: 'peinture' };
    const syncId = `${await syncIdDeLEnfant(childId)}#2025-03-05#2`;
    const c = await conflictOf(
      'ratings',
      syncId,
      () => ratingRepo.upsert({ ...rating, value: 'LOVED' }),
      () => ratingRepo.upsert({ ...rating, value: 'OK' }),
    );
    const details = await describeSyncConflict(c);
    expect(details).toMatchObject({ record: 'Zoé', date: '2025-03-05' });
    expect(details.fields).toEqual([
      { name: 'value', labelKey: 'reglages.sync.field.appreciation', mine: text('OK'), theirs: text('LOVED') },
    ]);
  });

  it('a child this device does not hold: what the other side fills in, nothing of what it leaves empty', async () => {
    await createEnfant({ ...child, jours_presence: [] });
    const remotePayloadJson = await lastJournaled('enfants');
    const details = await describeSyncConflict({ ...conflict('enfants', `${D}:999`), localPayloadJson: 'null', remotePayloadJson });
    expect(details.record).toBe('Léa');
    expect(details.fields.map((f) => f.name)).toEqual([
      'prenom', 'nom', 'date_naissance', 'genre', 'demi_journees', 'heure_arrivee', 'heure_depart',
    ]);
    expect(details.fields.every((f) => f.mine.kind === 'none')).toBe(true);
  });
});

it('names every field a change can bring, and the values, in the four languages', () => {
  const tables = ['enfants', 'materiel', 'planning', 'profil_am', 'ratings', 'comptes_rendus_jour', 'photos_moment', 'settings'];
  const keys = [
    ...tables.flatMap(conflictFieldLabelKeys),
    'reglages.sync.value_yes',
    'reglages.sync.value_no',
    'reglages.sync.value_none',
    'reglages.sync.value_picture',
  ];
  expect(conflictFieldLabelKeys('enfants')).toHaveLength(27);
  for (const lang of ['fr', 'en', 'es', 'de']) {
    const dictionary = JSON.parse(
      readFileSync(resolve(process.env.MB_ROOT ?? process.cwd(), `data/i18n/${lang}/reglages.json`), 'utf8'),
    ) as Record<string, string>;
    expect(keys.filter((k) => !dictionary[k]), lang).toEqual([]);
  }
});
