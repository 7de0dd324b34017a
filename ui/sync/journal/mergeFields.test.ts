// The records with a field table travel whole: every column of their table is either synced or
// named here as staying on this device, and a stored row sent as a payload comes back through the
// merger to the same column values.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { closeDb, getDb } from '../../db';
import { startTestHost, type TestHost } from '../../test/hostBridge';
import { compteRenduPayload, enfantPayload, materielPayload, type Payload } from './journalPayloads';
import {
  COMPTE_RENDU_FIELD_MAP,
  ENFANT_FIELD_MAP,
  MATERIEL_FIELD_MAP,
  PICTURE_KEYS,
  asIs,
  coerceEnfantField,
  coerceMaterielField,
  columnsOf,
  type FieldMap,
} from './mergeFields';

interface Case {
  table: string;
  map: FieldMap;
  /** The columns that never come from a peer: keys, the child's link, this device's own stamps. */
  local: string[];
  payload: (row: Record<string, unknown>) => Payload;
  coerce: (key: string, value: unknown) => unknown;
}

const CASES: Case[] = [
  { table: 'enfants', map: ENFANT_FIELD_MAP, local: ['id'], payload: enfantPayload, coerce: coerceEnfantField },
  {
    table: 'materiel',
    map: MATERIEL_FIELD_MAP,
    local: ['id', 'date_modification'],
    payload: materielPayload,
    coerce: coerceMaterielField,
  },
  {
    table: 'comptes_rendus_jour',
    map: COMPTE_RENDU_FIELD_MAP,
    local: ['id', 'enfant_id', 'date', 'file_path', 'created_at', 'updated_at'],
    payload: (row) => compteRenduPayload(row, 'dddddddd-0000-4000-8000-000000000000:1'),
    coerce: asIs,
  },
];

// A stored value of each column type, as the database gives it back; a picture as a peer sends it.
const STORED: Record<string, unknown> = { text: 'une valeur', integer: 7, real: 1.5, flag: 1, json: '["a"]' };
const PICTURE = 'data:image/jpeg;base64,/9j/4AAQSkZJRg==';

let host: TestHost;
beforeAll(async () => {
  host = await startTestHost();
});
afterAll(async () => {
  await closeDb();
  await host.stop();
});

describe.each(CASES)('the $table record', ({ table, map, local, payload, coerce }) => {
  it('syncs every column of its table but the local ones, and no other', async () => {
    const columns = await (await getDb()).select<{ name: string }>('SELECT name FROM pragma_table_info($1)', [table]);
    const expected = columns.map((c) => c.name).filter((name) => !local.includes(name));
    expect(map.map(([, column]) => column).sort()).toEqual(expected.sort());
  });

  it('comes back from its payload to the same column values', () => {
    const row = Object.fromEntries(map.map(([key, column, kind]) => [column, PICTURE_KEYS.has(key) ? PICTURE : STORED[kind]]));
    const back = columnsOf(table, map, payload(row), coerce);
    expect(Object.fromEntries(back.map((c) => [c.column, c.value]))).toEqual(row);
  });
});
