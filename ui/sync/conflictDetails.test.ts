// How a conflict is named and what it shows, against the real host for the child lookups.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { closeDb, getDb, setSettings } from '../db';
import { startTestHost, type TestHost } from '../test/hostBridge';
import type { SyncConflict } from './bookkeeping';
import { describeSyncConflict } from './conflictDetails';
import { DEVICE_UUID_SETTINGS_KEY, _resetDeviceUuidCache } from './deviceIdentity';

const D = 'dddddddd-0000-4000-8000-000000000000';
let host: TestHost;
let childId: number;

beforeAll(async () => {
  host = await startTestHost();
  await setSettings(DEVICE_UUID_SETTINGS_KEY, D);
  _resetDeviceUuidCache();
  const { lastInsertId } = await (await getDb()).execute("INSERT INTO enfants (prenom, date_creation) VALUES ('Zoé', '2025-01-01')");
  childId = lastInsertId;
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

it('shows the fields that differ, without bookkeeping columns, and cuts pictures short', async () => {
  const photo = `data:image/jpeg;base64,${'A'.repeat(500)}`;
  const details = await describeSyncConflict(
    conflict(
      'enfants',
      `${D}:3`,
      { prenom: 'Léa', allergies: 'aucune', updated_at: '2025-01-01', photo: null, age: 3 },
      { prenom: 'Léa', allergies: 'lait', updated_at: '2025-01-02', photo, age: 3 },
    ),
  );
  expect(details.fields.map((f) => f.name)).toEqual(['allergies', 'photo']);
  expect(details.fields[0]).toEqual({ name: 'allergies', mine: 'aucune', theirs: 'lait' });
  expect(details.fields[1].mine).toBe('');
  expect(details.fields[1].theirs).toHaveLength(121);
  expect(details.fields[1].theirs.endsWith('…')).toBe(true);
});
