import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDb, deleteSettings, getDb, getSettings, setSettings } from '../../db';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { DEVICE_UUID_SETTINGS_KEY, getDeviceUuid, newUuidV4, _resetDeviceUuidCache } from './deviceIdentity';
import { getRowUpdatedAt, toLocalId, toSyncId, upsertRowState } from './rowState';
import { estReglagePartage } from './sharedSettings';
import {
  decomposerSyncIdCarnet,
  decomposerSyncIdNotation,
  enfantLocalIdDepuisSyncId,
  syncIdDeLaNotation,
  syncIdDeLEnfant,
  syncIdDuCarnet,
} from './syncIds';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const D = 'dddddddd-0000-4000-8000-000000000000';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});

describe('device id', () => {
  beforeEach(async () => {
    await deleteSettings(DEVICE_UUID_SETTINGS_KEY);
    _resetDeviceUuidCache();
  });

  it('is created once for overlapping first requests, stored and kept', async () => {
    const ids = await Promise.all([getDeviceUuid(), getDeviceUuid(), getDeviceUuid()]);
    expect(new Set(ids).size).toBe(1);
    expect(ids[0]).toMatch(UUID_V4);
    expect(await getSettings(DEVICE_UUID_SETTINGS_KEY)).toBe(ids[0]);

    // The cache answers without the database; a reset reads the stored id again.
    await setSettings(DEVICE_UUID_SETTINGS_KEY, D);
    expect(await getDeviceUuid()).toBe(ids[0]);
    _resetDeviceUuidCache();
    expect(await getDeviceUuid()).toBe(D);
  });

  it('is not cached when the database fails, so the next request tries again', async () => {
    const db = await getDb();
    await db.execute('ALTER TABLE settings RENAME TO settings_away');
    try {
      await expect(getDeviceUuid()).rejects.toMatchObject({ kind: 'database', detail: expect.stringMatching(/no such table: settings/) });
    } finally {
      await db.execute('ALTER TABLE settings_away RENAME TO settings');
    }
    expect(await getDeviceUuid()).toMatch(UUID_V4);
  });

  it.each([
    [0x00, '00000000-0000-4000-8000-000000000000'],
    [0xff, 'ffffffff-ffff-4fff-bfff-ffffffffffff'],
    [0x5a, '5a5a5a5a-5a5a-4a5a-9a5a-5a5a5a5a5a5a'],
  ])('falls back to random bytes with the version and variant bits set (bytes %i)', (byte, expected) => {
    vi.stubGlobal('crypto', { getRandomValues: (a: Uint8Array) => a.fill(byte) });
    try {
      expect(newUuidV4()).toBe(expected);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('sync ids of local rows', () => {
  const E = 'eeeeeeee-0000-4000-8000-000000000000';

  beforeAll(async () => {
    await setSettings(DEVICE_UUID_SETTINGS_KEY, D);
    _resetDeviceUuidCache();
    const db = await getDb();
    await db.execute('DELETE FROM sync_row_state');
    // Child E:3 arrived from device E and is row 12 here; E:9 was deleted before it arrived.
    await upsertRowState({ tableName: 'enfants', syncId: `${E}:3`, localId: '12', rowUpdatedAt: 't1', deleted: false });
    await upsertRowState({ tableName: 'enfants', syncId: `${E}:9`, localId: '', rowUpdatedAt: 't2', deleted: true });
    // Row 20 was created here and later adopted as E:5; E:6, once mapped to it, is gone.
    await upsertRowState({ tableName: 'enfants', syncId: `${D}:20`, localId: '20', rowUpdatedAt: 't1', deleted: false });
    await upsertRowState({ tableName: 'enfants', syncId: `${E}:5`, localId: '20', rowUpdatedAt: 't2', deleted: false });
    await upsertRowState({ tableName: 'enfants', syncId: `${E}:6`, localId: '20', rowUpdatedAt: 't3', deleted: true });
  });
  afterEach(() => _resetDeviceUuidCache());

  it.each([
    ['enfants', '7', `${D}:7`],
    ['enfants', '12', `${E}:3`],
    ['materiel', '12', `${D}:12`], // the map is per table
    ['enfants', '20', `${E}:5`],
    ['planning', '2025-03-04', '2025-03-04'],
    ['profil_am', '1', '1'],
    ['settings', 'saison.fetes', 'saison.fetes'],
  ])('%s row %s has the sync id %s', async (table, localId, syncId) => {
    expect(await toSyncId(table, localId, D)).toBe(syncId);
  });

  it.each([
    ['enfants', `${D}:7`, '7'], // created here, whether or not row 7 still exists
    ['enfants', `${E}:3`, '12'],
    ['enfants', `${E}:4`, null],
    ['enfants', `${E}:9`, ''],
    ['enfants', `${D}7`, null], // no separator: not this device's prefix
    ['ratings', 'x#2025-01-31#4', 'x#2025-01-31#4'],
  ])('%s sync id %s has the local id %s', async (table, syncId, localId) => {
    expect(await toLocalId(table, syncId, D)).toBe(localId);
  });

  it('maps child ids both ways and builds the rating and daily report ids from them', async () => {
    expect(await syncIdDeLEnfant(7)).toBe(`${D}:7`);
    expect(await syncIdDeLEnfant(12)).toBe(`${E}:3`);
    expect(await enfantLocalIdDepuisSyncId(`${D}:7`)).toBe(7);
    expect(await enfantLocalIdDepuisSyncId(`${E}:3`)).toBe(12);
    expect(await enfantLocalIdDepuisSyncId(`${E}:9`)).toBeNull();
    expect(await enfantLocalIdDepuisSyncId(`${E}:4`)).toBeNull();
    expect(await enfantLocalIdDepuisSyncId(`${D}:abc`)).toBeNull();
    expect(await syncIdDeLaNotation(12, '2025-01-31', 4)).toBe(`${E}:3#2025-01-31#4`);
    expect(await syncIdDuCarnet(7, '2025-01-31')).toBe(`${D}:7#2025-01-31`);
  });

  it('upserts the row state with text ids and a 0/1 deleted flag', async () => {
    const db = await getDb();
    const state = { tableName: 'ratings', syncId: 'r#2025-01-31#4', localId: 'r#2025-01-31#4' };
    expect(await getRowUpdatedAt('ratings', state.syncId)).toBeNull();
    await upsertRowState({ ...state, rowUpdatedAt: '2025-01-31T10:00:00.000Z', deleted: true });
    await upsertRowState({ ...state, rowUpdatedAt: '2025-02-01T10:00:00.000Z', deleted: false });
    expect(await getRowUpdatedAt('ratings', state.syncId)).toBe('2025-02-01T10:00:00.000Z');
    await upsertRowState({ tableName: 'photos_moment', syncId: `${E}:5`, localId: String(5), rowUpdatedAt: 't', deleted: true });
    expect(
      await db.select(
        "SELECT local_id, typeof(local_id) AS t, deleted FROM sync_row_state WHERE table_name IN ('ratings', 'photos_moment') ORDER BY table_name",
      ),
    ).toEqual([
      { local_id: '5', t: 'text', deleted: 1 },
      { local_id: 'r#2025-01-31#4', t: 'text', deleted: 0 },
    ]);
  });
});

describe('sync id parsers', () => {
  it.each([
    ['a#b#2025-01-31#4', { enfantSyncId: 'a#b', planningDate: '2025-01-31', plageId: 4 }],
    [`${D}:7#2025-01-31#12`, { enfantSyncId: `${D}:7`, planningDate: '2025-01-31', plageId: 12 }],
    ['x#2025-1-31#4', null],
    ['#2025-01-31#4', null],
    ['x#2025-01-31#', null],
    ['x#2025-01-31#4.5', null],
    ['x#2025-01-31#four', null],
    ['x#2025-01-31', null],
    ['x#2025-01-311#4', null],
  ])('rating %s', (syncId, parsed) => {
    expect(decomposerSyncIdNotation(syncId)).toEqual(parsed);
  });

  it.each([
    [`${D}:7#2025-01-31`, { enfantSyncId: `${D}:7`, date: '2025-01-31' }],
    ['a#b#2025-01-31', { enfantSyncId: 'a#b', date: '2025-01-31' }],
    ['#2025-01-31', null],
    ['x#31/01/2025', null],
    ['2025-01-31', null],
  ])('daily report %s', (syncId, parsed) => {
    expect(decomposerSyncIdCarnet(syncId)).toEqual(parsed);
  });
});

it('shares only the seasonal choices among the settings', () => {
  expect(['saison.fetes', 'email.smtp_host', 'sync.device_uuid', 'saison'].map(estReglagePartage)).toEqual([
    true,
    false,
    false,
    false,
  ]);
});
