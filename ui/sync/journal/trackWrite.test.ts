import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../../db';
import { withSyncTestHost } from '../../test/syncHost';
import { embedPhotoForSync, PHOTO_EMBED_MAX_CHARS, setPhotoDataUrlReader } from './photoEmbed';
import { upsertRowState } from './rowState';
import { trackWrite, _resetPairingActiveCache, type TrackedWrite } from './trackWrite';

const D = 'dddddddd-0000-4000-8000-000000000000';
const E = 'eeeeeeee-0000-4000-8000-000000000000';
const ISO = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;
const PHOTO_A = 'photos/0b7f9e2a-3c4d-4e5f-8a9b-0c1d2e3f4a5b.jpg';
const PHOTO_B = 'photos/1c8a0f3b-4d5e-4f60-9bac-1d2e3f4a5b6c.jpg';

withSyncTestHost(D, ['sync_operations', 'sync_row_state', 'cloud_credentials']);
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  _resetPairingActiveCache();
  setPhotoDataUrlReader(async () => null);
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  warn.mockRestore();
  vi.unstubAllGlobals();
});

// Stores a cloud connection the way the connection code does: the row, then the gate's reset.
async function storeConnection() {
  const db = await getDb();
  await db.execute(
    `INSERT INTO cloud_credentials (provider, refresh_token_enc, device_uuid, created_at, updated_at)
     VALUES ('dropbox', 'enc', $1, $2, $2)`,
    [D, new Date().toISOString()],
  );
}
const connect = Object.assign(
  async () => {
    await storeConnection();
    _resetPairingActiveCache();
  },
  { withoutReset: storeConnection },
);

interface OpRow {
  id: number;
  table_name: string;
  row_id: string;
  op: string;
  payload_json: string;
  row_updated_at: string;
  created_at: string;
  synced_at: string | null;
}

async function operations(): Promise<OpRow[]> {
  const db = await getDb();
  return db.select<OpRow>('SELECT * FROM sync_operations ORDER BY id');
}

async function rowStates() {
  const db = await getDb();
  return db.select('SELECT table_name, sync_id, local_id, row_updated_at, deleted FROM sync_row_state ORDER BY table_name, sync_id');
}

const payloadOf = (op: OpRow) => JSON.parse(op.payload_json) as Record<string, unknown>;

const child = (op: TrackedWrite['op'], payload: TrackedWrite['payload'] = { id: 7 }): TrackedWrite => ({
  tableName: 'enfants',
  rowId: 7,
  op,
  payload,
});

describe('the gate', () => {
  it('records nothing until a connection exists, and keeps its answer until reset', async () => {
    for (const op of ['insert', 'update', 'delete'] as const) await trackWrite(child(op));
    // A connection stored without the reset that the connection code makes is not seen yet.
    await connect.withoutReset();
    await trackWrite(child('update'));
    expect(await operations()).toEqual([]);
    expect(await rowStates()).toEqual([]);

    _resetPairingActiveCache();
    await trackWrite(child('update'));
    expect(await operations()).toHaveLength(1);

    // A disconnection is seen after its reset only.
    const db = await getDb();
    await db.execute('DELETE FROM cloud_credentials');
    await trackWrite(child('update'));
    _resetPairingActiveCache();
    await trackWrite(child('update'));
    expect(await operations()).toHaveLength(2);
  });

  it('does not keep an answer asked before a reset', async () => {
    const pending = trackWrite(child('insert')); // asks while there is no connection
    _resetPairingActiveCache(); // a connection is made meanwhile
    await pending;
    await connect.withoutReset();
    await trackWrite(child('update'));
    expect((await operations()).map((o) => o.op)).toEqual(['update']);
  });

  it('opens for a device paired with the companion application', async () => {
    const stored = new Map([['mrbu.paired_at', '2025-03-04T07:05:09.120Z']]);
    vi.stubGlobal('localStorage', { getItem: (k: string) => stored.get(k) ?? null });
    await trackWrite(child('insert'));
    expect(await operations()).toHaveLength(1);
  });

  it('treats storage that refuses access as not paired', async () => {
    vi.stubGlobal('localStorage', {
      getItem: () => {
        throw new Error('SecurityError');
      },
    });
    await trackWrite(child('insert'));
    expect(await operations()).toEqual([]);
  });

  it('asks again at the next write when its question failed', async () => {
    await connect();
    const db = await getDb();
    await db.execute('ALTER TABLE cloud_credentials RENAME TO credentials_away');
    try {
      await expect(trackWrite(child('insert'))).resolves.toBeUndefined();
    } finally {
      await db.execute('ALTER TABLE credentials_away RENAME TO cloud_credentials');
    }
    expect(warn).toHaveBeenCalledWith(
      '[track-write] failed for enfants/7 (best effort, ignored):',
      expect.objectContaining({ kind: 'database', detail: expect.stringContaining('no such table: cloud_credentials') }),
    );
    expect(await operations()).toEqual([]);
    await trackWrite(child('update'));
    expect((await operations()).map((o) => o.op)).toEqual(['update']);
  });
});

describe('journaled writes', () => {
  beforeEach(connect);

  it('records one operation under the sync id and the row state of each write', async () => {
    const created = '2025-03-04T07:05:09.120Z';
    await trackWrite({
      tableName: 'enfants',
      rowId: 7,
      op: 'insert',
      payload: { prenom: 'Léa', nom: null, jours_presence: ['lundi'], demi_journees: { lundi: { matin: true, aprem: false } }, id: 7, date_creation: created },
      rowUpdatedAt: created,
    });
    // A child that came from device E as E:3 and is row 12 here keeps its sync id.
    await upsertRowState({ tableName: 'enfants', syncId: `${E}:3`, localId: '12', rowUpdatedAt: created, deleted: false });
    await trackWrite({ tableName: 'enfants', rowId: 12, op: 'update', payload: { id: 12, est_archive: true }, rowUpdatedAt: null });
    await trackWrite({ tableName: 'profil_am', rowId: 1, op: 'update', payload: { id: 1, photo: PHOTO_A } });
    await trackWrite({ tableName: 'planning', rowId: '2025-03-05', op: 'update', payload: null, rowUpdatedAt: created });

    const ops = await operations();
    expect(ops.map((o) => [o.table_name, o.row_id, o.op])).toEqual([
      ['enfants', `${D}:7`, 'insert'],
      ['enfants', `${E}:3`, 'update'],
      ['profil_am', '1', 'update'],
      ['planning', '2025-03-05', 'update'],
    ]);
    expect(ops.map((o) => o.payload_json)).toEqual([
      `{"prenom":"Léa","nom":null,"jours_presence":["lundi"],"demi_journees":{"lundi":{"matin":true,"aprem":false}},"id":7,"date_creation":"${created}"}`,
      '{"id":12,"est_archive":true}',
      `{"id":1,"photo":"${PHOTO_A}"}`, // the profile's photo is not embedded
      '{}',
    ]);
    for (const o of ops) {
      expect(o.created_at).toMatch(ISO);
      expect(o.synced_at).toBeNull();
    }
    expect(ops[0].row_updated_at).toBe(created);
    expect(ops[1].row_updated_at).toBe(ops[1].created_at);
    expect(ops[2].row_updated_at).toBe(ops[2].created_at);

    expect(await rowStates()).toEqual([
      { table_name: 'enfants', sync_id: `${D}:7`, local_id: '7', row_updated_at: created, deleted: 0 },
      { table_name: 'enfants', sync_id: `${E}:3`, local_id: '12', row_updated_at: ops[1].created_at, deleted: 0 },
      { table_name: 'planning', sync_id: '2025-03-05', local_id: '2025-03-05', row_updated_at: created, deleted: 0 },
      { table_name: 'profil_am', sync_id: '1', local_id: '1', row_updated_at: ops[2].created_at, deleted: 0 },
    ]);
  });

  it('marks a deletion in the row state with its time, and clears it on a later write', async () => {
    await trackWrite({ ...child('insert'), rowUpdatedAt: '2025-01-01T00:00:00.000Z' });
    await trackWrite({ ...child('delete'), rowUpdatedAt: '2025-01-02T00:00:00.000Z' });
    expect(await rowStates()).toEqual([
      { table_name: 'enfants', sync_id: `${D}:7`, local_id: '7', row_updated_at: '2025-01-02T00:00:00.000Z', deleted: 1 },
    ]);
    await trackWrite({ ...child('update'), rowUpdatedAt: '2025-01-03T00:00:00.000Z' });
    expect(await rowStates()).toMatchObject([{ deleted: 0, row_updated_at: '2025-01-03T00:00:00.000Z' }]);
    expect((await operations()).map((o) => o.op)).toEqual(['insert', 'delete', 'update']);
  });

  it('logs a failed write and never fails its caller', async () => {
    await expect(trackWrite({ ...child('insert'), op: 'upsert' as TrackedWrite['op'] })).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith(
      '[track-write] failed for enfants/7 (best effort, ignored):',
      expect.objectContaining({ kind: 'constraint', detail: expect.stringContaining('CHECK constraint failed') }),
    );
    expect(await operations()).toEqual([]);
    expect(await rowStates()).toEqual([]);
  });
});

describe('photos in the journal', () => {
  const dataUrl = (length: number, fill = 'A') => {
    const prefix = 'data:image/jpeg;base64,';
    return prefix + fill.repeat(length - prefix.length);
  };

  beforeEach(connect);

  it.each([
    [PHOTO_EMBED_MAX_CHARS, true],
    [PHOTO_EMBED_MAX_CHARS + 1, false],
  ])('a picture of %i characters is embedded: %s', async (length, embedded) => {
    const picture = dataUrl(length);
    setPhotoDataUrlReader(async (path) => (path === PHOTO_A ? picture : null));
    const payload = { id: 7, nom: 'Ballon', photo_path: PHOTO_A };
    await trackWrite({ tableName: 'materiel', rowId: 7, op: 'insert', payload });

    const [op] = await operations();
    const journaled = payloadOf(op);
    expect(payload.photo_path).toBe(PHOTO_A); // the caller's object is left alone
    if (embedded) {
      expect(journaled).toEqual({ id: 7, nom: 'Ballon', photo_path: picture });
      expect(warn).not.toHaveBeenCalled();
    } else {
      expect(journaled).toEqual({ id: 7, nom: 'Ballon' });
      expect(warn).toHaveBeenCalledWith(
        `[track-write] photo ${PHOTO_A} not embedded for sync (1500001 chars > limit 1500000)`,
      );
    }
  });

  it.each([
    ['a missing picture file', PHOTO_A, PHOTO_A],
    ['a path outside the photos folder', 'exports/a.jpg', 'exports/a.jpg'],
    ['a path climbing out of the photos folder', 'photos/../roaming/mirabou.jpg', 'photos/../roaming/mirabou.jpg'],
    ['a picture from another device', dataUrl(40, 'B'), dataUrl(40, 'B')],
    ['an empty path', '', ''],
  ])('keeps %s as it stands', async (_case, stored, journaled) => {
    const asked: string[] = [];
    setPhotoDataUrlReader(async (path) => {
      asked.push(path);
      return null;
    });
    await trackWrite({ tableName: 'photos_moment', rowId: 3, op: 'insert', payload: { photo_path: stored } });
    expect(payloadOf((await operations())[0]).photo_path).toBe(journaled);
    expect(asked).toEqual(stored === PHOTO_A ? [PHOTO_A] : []);
  });

  it('keeps the path when the picture cannot be read, or outside the desktop host', async () => {
    setPhotoDataUrlReader(async () => {
      throw new Error('unreadable');
    });
    expect(await embedPhotoForSync('enfants', { photo_path: PHOTO_A })).toEqual({ photo_path: PHOTO_A });
    setPhotoDataUrlReader(async () => dataUrl(40));
    const w = globalThis as unknown as { window: Record<string, unknown> };
    const ipc = w.window.__MIRABOU_IPC__;
    delete w.window.__MIRABOU_IPC__;
    try {
      expect(await embedPhotoForSync('enfants', { photo_path: PHOTO_A })).toEqual({ photo_path: PHOTO_A });
    } finally {
      w.window.__MIRABOU_IPC__ = ipc;
    }
    expect(await embedPhotoForSync('enfants', { photo_path: PHOTO_A })).toEqual({ photo_path: dataUrl(40) });
    expect(await embedPhotoForSync('enfants', null)).toBeNull();
  });

  it('passes on a data URL only when it is a JPEG, PNG or WebP picture', async () => {
    const png = 'data:image/png;base64,iVBORw0KGgo=';
    expect(await embedPhotoForSync('enfants', { id: 1, photo_path: png })).toEqual({ id: 1, photo_path: png });
    for (const other of ['data:text/html,<script>alert(1)</script>', 'data:image/svg+xml;base64,PHN2Zz4='])
      expect(await embedPhotoForSync('enfants', { id: 1, photo_path: other })).toEqual({ id: 1 });
  });

  it('sends a picture once per row, and again when it changes', async () => {
    const pictures: Record<string, string> = { [PHOTO_A]: dataUrl(60, 'A'), [PHOTO_B]: dataUrl(60, 'B') };
    setPhotoDataUrlReader(async (path) => pictures[path] ?? null);
    const write = (photo: string) =>
      trackWrite({ tableName: 'materiel', rowId: 7, op: 'update', payload: { id: 7, photo_path: photo } });

    await write(PHOTO_A);
    // Pushed entries still count: the companion has the picture.
    const db = await getDb();
    await db.execute("UPDATE sync_operations SET synced_at = '2025-01-01T00:00:00.000Z'");
    await write(PHOTO_A);
    await write(PHOTO_B);
    await write(PHOTO_B);
    // The same picture on another row is sent for that row.
    await trackWrite({ tableName: 'materiel', rowId: 8, op: 'update', payload: { id: 8, photo_path: PHOTO_A } });

    expect((await operations()).map((o) => [o.row_id, payloadOf(o).photo_path])).toEqual([
      [`${D}:7`, pictures[PHOTO_A]],
      [`${D}:7`, undefined],
      [`${D}:7`, pictures[PHOTO_B]],
      [`${D}:7`, undefined],
      [`${D}:8`, pictures[PHOTO_A]],
    ]);
  });
});
