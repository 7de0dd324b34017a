// Applies another device's journal entries to the local tables, field by field through the
// maps of ./mergeFields, and keeps the row state. It writes with its own statements and never
// journals an applied change: it must not travel back. (A child that comes back puts back the
// ratings, daily reports and moment photos that went with it here; those are journaled, being this device's own.) Inside a file's transaction it is bound to
// that transaction's executor (`bind`), so that every statement belongs to the transaction.
//
// Bound, it awaits only the statements whose answer it needs (an update's row count, a read):
// the others are queued and reach the host in batches (`queueWrite`), and a new row's id is
// handed out here, as SQLite would, so that its insert need not be awaited either.
import { executorOf, flushQueuedWrites, queueWrite, unjournaled, type Row, type Transaction } from '../../db';
import type { JournalEntry } from './journalCodec';
import {
  COMPTE_RENDU_FIELD_MAP,
  ENFANT_FIELD_MAP,
  MATERIEL_FIELD_MAP,
  PHOTO_MOMENT_FIELD_MAP,
  PROFIL_AM_SYNC_FIELDS,
  FieldTypeError,
  JSON_MAX_CHARS,
  NAME_MAX_CHARS,
  RATING_VALUES,
  TEXT_MAX_CHARS,
  checkLength,
  asIs,
  coerceEnfantField,
  coerceMaterielField,
  columnsOf,
  hasColumn,
  toColumnType,
  type ColumnValue,
} from './mergeFields';
import { readLocalRow, resolveChild, resolveKeyedIdentity } from './localRows';
import { announcePictureArrival } from './pictureArrivals';
import { RowStateCache, getRowUpdatedAt, getRowVersion, toLocalId, toSyncId, upsertRowState, type RowVersion } from './rowState';
import { estReglagePartage } from './sharedSettings';
import { journalPayloadOf, SETTLEMENT_KEY, type Payload } from './journalPayloads';
import { recordWrite } from './trackWrite';

/** What became of an entry: applied, skipped for good, or set aside until what it names arrives. */
export type MergeOutcome =
  | { status: 'applied'; localId: string }
  | { status: 'skipped' }
  | { status: 'deferred'; waitTable: string; waitSyncId: string };

interface Context {
  db: Transaction;
  cache?: RowStateCache;
  ids?: RowIds;
  myUuid: string;
  table: string;
  syncId: string;
  localId: string | null;
  op: JournalEntry['op'];
  payload: Record<string, unknown>;
  rowUpdatedAt: string;
}

const now = () => new Date().toISOString();
// What the merge stores came from another device: journaled again, it would travel back.
const MERGE = "the merge stores another device's changes, which must not travel back";
// A day's slots with their activities: a few kilobytes; a peer's day of megabytes is refused.
const PLANNING_MAX_CHARS = 1_000_000;
const settled = (payload: Payload): Payload => ({ ...payload, [SETTLEMENT_KEY]: true });
const applied = (localId: string): MergeOutcome => ({ status: 'applied', localId });
const SKIPPED: MergeOutcome = { status: 'skipped' };
const waitFor = (waitTable: string, waitSyncId: string): MergeOutcome => ({ status: 'deferred', waitTable, waitSyncId });

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const textOr = <T>(v: unknown, fallback: T): string | T => (typeof v === 'string' ? v : fallback);

// The tables whose rows take an AUTOINCREMENT id here (the others are keyed by their sync id).
type IdTable = 'enfants' | 'materiel' | 'photos_moment';

/**
 * The ids of the new rows of one merge transaction, handed out as SQLite's AUTOINCREMENT would:
 * past both the largest id held and the largest ever given (sqlite_sequence), so that the id of a
 * row deleted here is never given again. Read once per table, then counted here; every insert into
 * these tables in the transaction takes its id from here or tells it (`saw`).
 */
export class RowIds {
  private readonly next = new Map<IdTable, number>();

  async take(db: Transaction, table: IdTable): Promise<number> {
    let next = this.next.get(table);
    if (next === undefined) {
      const [row] = await db.select<{ seq: number | null; top: number | null }>(
        `SELECT (SELECT seq FROM sqlite_sequence WHERE name = $1) AS seq, (SELECT max(id) FROM ${table}) AS top`,
        [table],
      );
      next = Math.max(row?.seq ?? 0, row?.top ?? 0) + 1;
    }
    this.next.set(table, next + 1);
    return next;
  }

  /** An insert under an id of its own: the sequence moves past it. */
  saw(table: IdTable, id: number): void {
    const next = this.next.get(table);
    if (next !== undefined && id >= next) this.next.set(table, id + 1);
  }

  /** Reads the table again at the next id (rows inserted otherwise, or rolled back). */
  forget(table?: IdTable): void {
    if (table) this.next.delete(table);
    else this.next.clear();
  }
}

function insertSql(table: string, cols: ColumnValue[]): [string, unknown[]] {
  const names = cols.map((c) => c.column).join(', ');
  const marks = cols.map((_, i) => `$${i + 1}`).join(', ');
  return [`INSERT INTO ${table} (${names}) VALUES (${marks})`, cols.map((c) => c.value)];
}

/** UPDATE by id; answers whether a row was there. */
async function updateById(db: Transaction, table: string, cols: ColumnValue[], id: string): Promise<boolean> {
  const sets = cols.map((c, i) => `${c.column} = $${i + 1}`).join(', ');
  const result = await db.execute(`UPDATE ${table} SET ${sets} WHERE id = $${cols.length + 1}`, [
    ...cols.map((c) => c.value),
    Number(id),
  ]);
  return result.rowsAffected > 0;
}

function unknownRow(ctx: Context, label: unknown): MergeOutcome {
  console.warn(
    `[repo-merge] ${ctx.table}: remote update of an unknown row (${label ?? '?'}), set aside (a partial update cannot rebuild the row).`,
  );
  return waitFor(ctx.table, ctx.syncId);
}

/**
 * Puts back the ratings, daily reports and moment photos that went with a child deleted here, now
 * that the child is kept after all: not those deleted on their own before (their deletion was
 * journaled), nor over a rating or report stored since for the same slot or day.
 */
async function restoreChildRows(ctx: Context, enfantId: number, childSyncId: string): Promise<void> {
  const db = ctx.db;
  // Moment photos come back under their old ids: counted again from the table.
  ctx.ids?.forget('photos_moment');
  const deletedAlone = (table: string, key: string) =>
    `EXISTS (SELECT 1 FROM sync_row_state s WHERE s.table_name = '${table}' AND s.deleted = 1 AND s.sync_id = $2 || '#' || ${key})`;
  await queueWrite(
    db,
    `INSERT OR IGNORE INTO ratings (enfant_id, planning_date, plage_id, activite_id, value, note, created_at, updated_at)
     SELECT enfant_id, planning_date, plage_id, activite_id, value, note, created_at, updated_at
     FROM sync_deleted_ratings WHERE enfant_id = $1 AND NOT ${deletedAlone('ratings', "planning_date || '#' || plage_id")}
     ORDER BY id;
     DELETE FROM sync_deleted_ratings WHERE enfant_id = $1;
     INSERT OR IGNORE INTO comptes_rendus_jour (${DELETED_REPORT_COLUMNS})
     SELECT ${DELETED_REPORT_COLUMNS} FROM sync_deleted_comptes_rendus WHERE enfant_id = $1
       AND NOT EXISTS (SELECT 1 FROM comptes_rendus_jour c WHERE c.enfant_id = $1 AND c.date = sync_deleted_comptes_rendus.date)
       AND NOT ${deletedAlone('comptes_rendus_jour', 'date')}
     ORDER BY id;
     DELETE FROM sync_deleted_comptes_rendus WHERE enfant_id = $1;
     INSERT OR IGNORE INTO photos_moment (${DELETED_PHOTO_COLUMNS})
     SELECT ${DELETED_PHOTO_COLUMNS} FROM sync_deleted_photos_moment p WHERE enfant_id = $1 AND NOT EXISTS (
       SELECT 1 FROM sync_row_state s WHERE s.table_name = 'photos_moment' AND s.deleted = 1 AND s.local_id = CAST(p.id AS TEXT))
     ORDER BY id;
     DELETE FROM sync_deleted_photos_moment WHERE enfant_id = $1;
     DELETE FROM sync_deleted_enfants WHERE id = $1;`,
    [enfantId, childSyncId],
  );
  // Put back here only, they would be held by this device alone: they go out again, whole, the
  // photos with their picture (a device that took the deletion dropped them). They follow from the
  // child being kept, a settlement: where a later version is held, they ask nothing. Each keeps its
  // own time (just after it), so that a later version written elsewhere, which may be waiting here
  // for the child, still wins over it.
  const back = [
    ...(await db.select<{ d: string; p: number }>('SELECT planning_date AS d, plage_id AS p FROM ratings WHERE enfant_id = $1', [enfantId]))
      .map((r) => ['ratings', `${childSyncId}#${r.d}#${r.p}`] as const),
    ...(await db.select<{ d: string }>('SELECT date AS d FROM comptes_rendus_jour WHERE enfant_id = $1', [enfantId]))
      .map((r) => ['comptes_rendus_jour', `${childSyncId}#${r.d}`] as const),
  ];
  for (const [table, syncId] of back) await journalKeptChildRow(db, ctx.myUuid, table, syncId, syncId, ctx.cache);
  for (const { id } of await db.select<{ id: number }>('SELECT id FROM photos_moment WHERE enfant_id = $1 ORDER BY id', [enfantId])) {
    const localId = String(id);
    const syncId = await toSyncId('photos_moment', localId, ctx.myUuid, db);
    await journalKeptChildRow(db, ctx.myUuid, 'photos_moment', syncId, localId, ctx.cache);
  }
}

/**
 * Journals again, whole and marked as following a settlement, a rating, daily report or moment
 * photo of a child kept after its deletion, under its own time + 1 ms (the photo with its
 * picture: a device that took the deletion dropped it).
 */
async function journalKeptChildRow(
  db: Transaction,
  myUuid: string,
  table: string,
  syncId: string,
  localId: string,
  cache?: RowStateCache,
): Promise<void> {
  const payload = await journalPayloadOf(db, table, syncId, localId, myUuid, cache);
  if (!payload) return;
  const rowUpdatedAt = (await getRowVersion(table, syncId, db, cache))?.rowUpdatedAt;
  const photo = table === 'photos_moment';
  await recordWrite(
    { tableName: table, rowId: localId, op: photo ? 'insert' : 'update', payload: settled(payload), rowUpdatedAt },
    db,
    { syncId, deviceUuid: myUuid, cache, keepQueuedPhoto: photo },
  );
}

const DELETED_PHOTO_COLUMNS = [
  'id', 'enfant_id', 'date', 'plage_id', 'activite_id', 'photo_path', 'legende', 'inclure_compte_rendu', 'created_at', 'updated_at',
].join(', ');

const DELETED_REPORT_COLUMNS = [
  'enfant_id', 'date', 'inclure_activites', 'arrivee', 'depart', 'repas_appetit', 'repas_note', 'gouter_appetit', 'gouter_note',
  'biberons', 'sieste', 'change', 'selles', 'humeur', 'temperature', 'sante', 'mot_libre', 'affaires', 'created_at', 'updated_at',
].join(', ');

/** Update the known row, or insert it (under its old id when it was deleted here). */
async function upsertById(ctx: Context, cols: ColumnValue[], required: string, refusal: string): Promise<MergeOutcome> {
  let comesBack = false;
  if (ctx.localId !== null) {
    if (cols.length === 0) return applied(ctx.localId);
    if (await updateById(ctx.db, ctx.table, cols, ctx.localId)) return applied(ctx.localId);
    cols = [{ column: 'id', value: Number(ctx.localId) }, ...cols];
    comesBack = ctx.table === 'enfants';
  }
  if (!hasColumn(cols, required)) {
    console.warn(refusal);
    return waitFor(ctx.table, ctx.syncId);
  }
  if (!hasColumn(cols, 'date_creation') && ctx.table !== 'photos_moment') cols.push({ column: 'date_creation', value: now() });
  if (!hasColumn(cols, 'created_at') && ctx.table === 'photos_moment') cols.push({ column: 'created_at', value: now() });
  const table = ctx.table as IdTable;
  const id = ctx.localId !== null ? Number(ctx.localId) : await ctx.ids?.take(ctx.db, table);
  if (id === undefined) {
    // Not bound to a merge transaction: the database gives the id.
    const result = await ctx.db.execute(...insertSql(table, cols));
    return applied(String(result.lastInsertId));
  }
  ctx.ids?.saw(table, id);
  await queueWrite(ctx.db, ...insertSql(table, [{ column: 'id', value: id }, ...cols]));
  if (comesBack) await restoreChildRows(ctx, id, ctx.syncId);
  return applied(ctx.localId ?? String(id));
}

/** The outcome, after telling the photo storage of the picture the applied entry wrote. */
function withArrivedPicture(table: string, cols: ColumnValue[], outcome: MergeOutcome): MergeOutcome {
  if (outcome.status === 'applied') announcePictureArrival(cols.find((c) => c.column === 'photo_path')?.value, table);
  return outcome;
}

async function findAdoptableEnfant(db: Transaction, payload: Record<string, unknown>): Promise<string | null> {
  const created = payload.date_creation;
  const prenom = typeof payload.prenom === 'string' ? payload.prenom.trim() : '';
  if (typeof created !== 'string' || created === '' || prenom === '') return null;
  const birth = textOr(payload.date_naissance, null);
  const rows = await db.select<{ id: number }>(
    `SELECT id FROM enfants WHERE prenom = $1 AND date_creation = $2
       AND ((${birth === null ? '1' : '0'} = 1 AND date_naissance IS NULL) OR date_naissance = $3)
     ORDER BY id ASC LIMIT 1`,
    [prenom, created, birth],
  );
  if (rows.length === 0) return null;
  console.info(
    `[repo-merge] enfants: new identity recognised as local record #${rows[0].id} (${prenom}, created ${created}), adopted instead of a duplicate.`,
  );
  return String(rows[0].id);
}

async function applyEnfant(ctx: Context): Promise<MergeOutcome> {
  if (ctx.localId === null) ctx.localId = await findAdoptableEnfant(ctx.db, ctx.payload);
  if (ctx.localId === null && ctx.op !== 'insert') return unknownRow(ctx, ctx.payload.id);
  const cols = columnsOf('enfants', ENFANT_FIELD_MAP, ctx.payload, coerceEnfantField);
  return withArrivedPicture(
    'enfants',
    cols,
    await upsertById(
      ctx,
      cols,
      'prenom',
      '[repo-merge] enfants: creation refused, the remote payload has no first name (a partial payload: the original insert has not arrived yet).',
    ),
  );
}

async function applyMateriel(ctx: Context): Promise<MergeOutcome> {
  if (ctx.localId === null && ctx.op !== 'insert') return unknownRow(ctx, ctx.payload.id);
  const cols = columnsOf('materiel', MATERIEL_FIELD_MAP, ctx.payload, coerceMaterielField);
  return withArrivedPicture(
    'materiel',
    cols,
    await upsertById(
      ctx,
      cols,
      'nom',
      '[repo-merge] materiel: creation refused, the remote payload has no name (a partial payload: the original insert has not arrived yet).',
    ),
  );
}

async function applyPhotoMoment(ctx: Context): Promise<MergeOutcome> {
  if (ctx.localId === null && ctx.op !== 'insert') return unknownRow(ctx, ctx.payload.date);
  const childSyncId = textOr(ctx.payload.enfant_sync_id, '');
  const enfantId = childSyncId === '' ? null : await resolveChild(ctx.db, childSyncId, ctx.myUuid, ctx.cache);
  if (enfantId === null) {
    console.warn(`[repo-merge] photos_moment: child unknown here (${childSyncId}), operation skipped.`);
    return childSyncId === '' ? SKIPPED : waitFor('enfants', childSyncId);
  }
  const cols = [{ column: 'enfant_id', value: enfantId }, ...columnsOf('photos_moment', PHOTO_MOMENT_FIELD_MAP, ctx.payload, asIs)];
  if (ctx.localId === null || !(await updateById(ctx.db, 'photos_moment', cols, ctx.localId))) {
    if (!hasColumn(cols, 'photo_path')) {
      console.warn('[repo-merge] photos_moment: creation refused, payload without a photo.');
      return SKIPPED;
    }
    if (!hasColumn(cols, 'date')) {
      console.warn('[repo-merge] photos_moment: creation refused, payload without a date.');
      return SKIPPED;
    }
    return upsertById({ ...ctx, localId: ctx.localId }, cols, 'photo_path', '');
  }
  return applied(ctx.localId);
}

async function applyPlanning(ctx: Context): Promise<MergeOutcome> {
  const date = ctx.payload.date === undefined ? '' : String(ctx.payload.date);
  const plages = ctx.payload.plages === undefined ? '[]' : JSON.stringify(ctx.payload.plages);
  checkLength('planning', 'plages', plages, PLANNING_MAX_CHARS);
  const profil = toColumnType('integer', ctx.payload.profil_id ?? null);
  if (!profil.ok) {
    throw new FieldTypeError(`[repo-merge] planning: remote value of an unexpected type for profil_id (${JSON.stringify(ctx.payload.profil_id)}), entry skipped.`);
  }
  await queueWrite(
    ctx.db,
    `INSERT INTO planning (date, profil_id, plages_json, statistiques_json, contexte_json, date_generation)
     VALUES ($1, $2, $3, NULL, NULL, $4)`,
    [date, profil.value, plages, ctx.rowUpdatedAt],
  );
  await queueWrite(
    ctx.db,
    `DELETE FROM planning WHERE date = $1 AND id <> (
       SELECT id FROM planning WHERE date = $1 ORDER BY date_generation DESC, id DESC LIMIT 1)`,
    [date],
  );
  return applied(date);
}

async function applyProfilAm(ctx: Context): Promise<MergeOutcome> {
  const cols = columnsOf('profil_am', PROFIL_AM_SYNC_FIELDS, ctx.payload, asIs);
  if (cols.length === 0) {
    await queueWrite(ctx.db, 'INSERT OR IGNORE INTO profil_am (id) VALUES (1)');
    return applied('1');
  }
  const [sql, values] = insertSql('profil_am', [{ column: 'id', value: 1 }, ...cols]);
  const sets = cols.map((c) => `${c.column} = excluded.${c.column}`).join(', ');
  await queueWrite(ctx.db, `${sql} ON CONFLICT(id) DO UPDATE SET ${sets}`, values);
  return applied('1');
}

async function applyRating(ctx: Context): Promise<MergeOutcome> {
  const identity = await resolveKeyedIdentity(ctx.db, 'ratings', ctx.syncId, ctx.myUuid, ctx.cache);
  if (identity.status !== 'found') return identity.status === 'waiting' ? waitFor('enfants', identity.childSyncId) : SKIPPED;
  const value = ctx.payload.value;
  if (typeof value !== 'string' || !RATING_VALUES.has(value)) {
    console.warn(`[repo-merge] ratings: invalid remote value (${String(value)})`);
    return SKIPPED;
  }
  checkLength('ratings', 'activite_id', ctx.payload.activite_id, NAME_MAX_CHARS);
  checkLength('ratings', 'note', ctx.payload.note, TEXT_MAX_CHARS);
  const { enfantId, date, plageId } = identity;
  await queueWrite(
    ctx.db,
    `INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value, note, created_at, updated_at)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8)
     ON CONFLICT(enfant_id, planning_date, plage_id) DO UPDATE SET
       activite_id = excluded.activite_id, value = excluded.value, note = excluded.note, updated_at = excluded.updated_at`,
    [enfantId, date, plageId, textOr(ctx.payload.activite_id, ''), value, textOr(ctx.payload.note, null),
      textOr(ctx.payload.created_at, now()), now()],
  );
  return applied(ctx.syncId);
}

async function applyCompteRenduJour(ctx: Context): Promise<MergeOutcome> {
  const identity = await resolveKeyedIdentity(ctx.db, 'comptes_rendus_jour', ctx.syncId, ctx.myUuid, ctx.cache);
  if (identity.status !== 'found') return identity.status === 'waiting' ? waitFor('enfants', identity.childSyncId) : SKIPPED;
  const fields = columnsOf('comptes_rendus_jour', COMPTE_RENDU_FIELD_MAP, ctx.payload, asIs);
  const cols = [
    { column: 'enfant_id', value: identity.enfantId },
    { column: 'date', value: identity.date },
    ...fields,
    { column: 'created_at', value: textOr(ctx.payload.created_at, now()) },
    { column: 'updated_at', value: now() },
  ];
  const [sql, values] = insertSql('comptes_rendus_jour', cols);
  const sets = [...fields.map((c) => c.column), 'updated_at'].map((c) => `${c} = excluded.${c}`).join(', ');
  await queueWrite(ctx.db, `${sql} ON CONFLICT(enfant_id, date) DO UPDATE SET ${sets}`, values);
  return applied(ctx.syncId);
}

async function applySharedSetting(ctx: Context): Promise<MergeOutcome> {
  if (!estReglagePartage(ctx.syncId) || typeof ctx.payload.value !== 'string') return SKIPPED;
  checkLength('settings', ctx.syncId, ctx.payload.value, JSON_MAX_CHARS);
  await queueWrite(
    ctx.db,
    'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value',
    [ctx.syncId, ctx.payload.value],
  );
  return applied(ctx.syncId);
}

/** A photo of the moment, told to the photo storage once written as the other tables' pictures are. */
async function applyArrivedPhotoMoment(ctx: Context): Promise<MergeOutcome> {
  return withArrivedPicture('photos_moment', [{ column: 'photo_path', value: ctx.payload.photo_path }], await applyPhotoMoment(ctx));
}

const HANDLERS: Record<string, (ctx: Context) => Promise<MergeOutcome>> = {
  enfants: applyEnfant,
  materiel: applyMateriel,
  photos_moment: applyArrivedPhotoMoment,
  planning: applyPlanning,
  profil_am: applyProfilAm,
  ratings: applyRating,
  comptes_rendus_jour: applyCompteRenduJour,
  settings: applySharedSetting,
};

async function deleteLocalRow(
  db: Transaction,
  myUuid: string,
  table: string,
  syncId: string,
  localId: string,
  cache?: RowStateCache,
): Promise<void> {
  switch (table) {
    case 'enfants':
      // As a deletion made here: the child's daily reports go with it (its ratings by their
      // foreign key, its moment photos by the database's trigger, which sets them aside).
      await queueWrite(db, 'DELETE FROM comptes_rendus_jour WHERE enfant_id = $1', [Number(localId)]);
      await queueWrite(db, 'DELETE FROM enfants WHERE id = $1', [Number(localId)]);
      return;
    case 'materiel':
    case 'photos_moment':
      await queueWrite(db, `DELETE FROM ${table} WHERE id = $1`, [Number(localId)]);
      return;
    case 'planning':
      await queueWrite(db, 'DELETE FROM planning WHERE date = $1', [syncId]);
      return;
    case 'profil_am':
      console.warn('[repo-merge] delete ignored on profil_am (a single row)');
      return;
    case 'ratings':
    case 'comptes_rendus_jour': {
      const identity = await resolveKeyedIdentity(db, table, syncId, myUuid, cache);
      if (identity.status !== 'found') return;
      if (table === 'ratings') {
        await queueWrite(db, 'DELETE FROM ratings WHERE enfant_id = $1 AND planning_date = $2 AND plage_id = $3', [
          identity.enfantId, identity.date, identity.plageId,
        ]);
      } else {
        await queueWrite(db, 'DELETE FROM comptes_rendus_jour WHERE enfant_id = $1 AND date = $2', [identity.enfantId, identity.date]);
      }
      return;
    }
    case 'settings':
      return;
    default:
      console.warn(`[repo-merge] delete on a table not handled: ${table}`);
  }
}

export class RepoMergeHandler {
  constructor(
    readonly myUuid: string,
    private readonly tx?: Transaction,
    private readonly cache?: RowStateCache,
    private readonly ids?: RowIds,
  ) {}

  /**
   * The same merger, running its statements through `tx`, its writes queued, and keeping the row
   * states it reads and writes in memory until `flush`, which must run before the transaction
   * commits, and before a savepoint is released or rolled back to.
   */
  bind(tx: Transaction): RepoMergeHandler {
    return new RepoMergeHandler(this.myUuid, tx, new RowStateCache(), new RowIds());
  }

  /** Reads at once the row states of the entries about to be applied. */
  async preload(entries: readonly JournalEntry[]): Promise<void> {
    if (this.cache && this.tx) await this.cache.preload(this.tx, entries.map((e) => ({ tableName: e.tableName, syncId: e.rowId })));
  }

  /** Forgets the row states and ids kept in memory and not yet written (their entry was rolled back). */
  forget(): void {
    this.cache?.forget();
    this.ids?.forget();
  }

  /** Writes the row states kept in memory, and sends them with the writes queued before them. */
  async flush(): Promise<void> {
    if (this.cache && this.tx) await this.cache.flush(this.tx);
    await flushQueuedWrites(this.tx);
  }

  getLocalUpdatedAt(tableName: string, syncId: string): Promise<string | null> {
    return this.cache ? this.getLocalVersion(tableName, syncId).then((v) => v?.rowUpdatedAt ?? null) : getRowUpdatedAt(tableName, syncId, this.tx);
  }

  /** The version held here (its time, writer and whether it is a deletion), or null. */
  getLocalVersion(tableName: string, syncId: string): Promise<RowVersion | null> {
    return getRowVersion(tableName, syncId, this.tx, this.cache);
  }

  private bound?: Transaction;

  /** Where the merge writes: bound, the transaction's own executor, taken once for the whole file. */
  private async writer(): Promise<Transaction> {
    if (this.tx) return (this.bound ??= unjournaled(this.tx, MERGE));
    return unjournaled(await executorOf(), MERGE);
  }

  /** This device's key of a sync id; a tombstone's empty local id is none. */
  private async localIdOf(tableName: string, syncId: string): Promise<string | null> {
    const id = await toLocalId(tableName, syncId, this.myUuid, this.tx, this.cache);
    return id === '' ? null : id;
  }

  /** Applies an entry written by `writerUuid` (kept in the row state for the conflict rule). */
  async applyRemote(entry: JournalEntry, writerUuid: string | null = null): Promise<MergeOutcome> {
    const db = await this.writer();
    const localId = await this.localIdOf(entry.tableName, entry.rowId);
    const state = { tableName: entry.tableName, syncId: entry.rowId, rowUpdatedAt: entry.rowUpdatedAt, writerUuid };
    if (entry.op === 'delete') {
      if (localId !== null) await deleteLocalRow(db, this.myUuid, entry.tableName, entry.rowId, localId, this.cache);
      await upsertRowState({ ...state, localId: localId ?? '', deleted: true }, this.tx, this.cache);
      return applied(localId ?? '');
    }
    const handler = HANDLERS[entry.tableName];
    if (!handler) {
      console.warn(`[repo-merge] table not handled, operation skipped: ${entry.tableName}`);
      return SKIPPED;
    }
    const payload = isObject(entry.payload) ? entry.payload : {};
    let outcome: MergeOutcome;
    try {
      outcome = await handler({
        db, cache: this.cache, ids: this.ids, myUuid: this.myUuid, table: entry.tableName, syncId: entry.rowId, localId, op: entry.op, payload,
        rowUpdatedAt: entry.rowUpdatedAt,
      });
    } catch (error) {
      if (!(error instanceof FieldTypeError)) throw error;
      console.warn(error.message);
      return SKIPPED;
    }
    if (outcome.status === 'applied') await upsertRowState({ ...state, localId: outcome.localId, deleted: false }, this.tx, this.cache);
    return outcome;
  }

  /**
   * Sends again the row held here, as a row that follows a kept child: applied here once its child
   * came back, it may be missing on the devices that took the child's deletion, its writer included.
   */
  async journalAsKeptChildRow(tableName: string, syncId: string): Promise<void> {
    const localId = await this.localIdOf(tableName, syncId);
    if (localId === null) return;
    await journalKeptChildRow(await executorOf(this.tx), this.myUuid, tableName, syncId, localId, this.cache);
  }

  async getLocalPayload(tableName: string, syncId: string): Promise<Row | null> {
    const localId = await this.localIdOf(tableName, syncId);
    if (localId === null) return null;
    return readLocalRow(await executorOf(this.tx), tableName, syncId, localId, this.myUuid, this.cache);
  }
}
