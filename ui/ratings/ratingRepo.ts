// How each child took to the activity of a slot. One row per (child, date, slot); every write is
// a single statement on that row, so a value change and a note commit that overlap never undo
// each other's column. Each write is stored with its journal entry for the companion application.
import { getDb, withSyncedWrites, type EntrySource, type Row, type Transaction } from '../db';
import { ratingPayload, syncIdDeLEnfant, syncIdDeLaNotation } from '../sync';

export type RatingValue = 'LOVED' | 'OK' | 'PASSED';

export interface Rating {
  id: number;
  enfantId: number;
  planningDate: string;
  plageId: number;
  activiteId: string;
  value: RatingValue;
  note: string | null;
  createdAt: string;
  updatedAt: string | null;
}

/** A rating to write; without `note` the stored note stays, with null it is cleared. */
export type RatingInput = Omit<Rating, 'id' | 'createdAt' | 'updatedAt' | 'note'> & { note?: string | null };

export const NOTE_MAX = 200;
const VALUES: readonly string[] = ['LOVED', 'OK', 'PASSED'];
const DATE_PATTERN = /^\d{4}-\d{2}-\d{2}$/;

const COLUMNS = 'id, enfant_id, planning_date, plage_id, activite_id, value, note, created_at, updated_at';
const KEY_WHERE = 'enfant_id = $1 AND planning_date = $2 AND plage_id = $3';

function fromRow(row: Row): Rating {
  return {
    id: row.id as number,
    enfantId: row.enfant_id as number,
    planningDate: row.planning_date as string,
    plageId: row.plage_id as number,
    activiteId: row.activite_id as string,
    value: row.value as RatingValue,
    note: (row.note as string | null) ?? null,
    createdAt: row.created_at as string,
    updatedAt: (row.updated_at as string | null) ?? null,
  };
}

function cutNote(note: string, withLimitWord: boolean): string {
  if (note.length <= NOTE_MAX) return note;
  const tail = withLimitWord ? ' characters' : '';
  console.warn(`[rating.repo] note cut from ${note.length} to ${NOTE_MAX}${tail}`);
  return note.slice(0, NOTE_MAX);
}

async function readBack(tx: Transaction, enfantId: number, date: string, plageId: number): Promise<Row | null> {
  const rows = await tx.select(`SELECT ${COLUMNS} FROM ratings WHERE ${KEY_WHERE}`, [enfantId, date, plageId]);
  return rows[0] ?? null;
}

/** Reads the row back inside the write's transaction; it must be there. */
async function readRating(tx: Transaction, enfantId: number, date: string, plageId: number): Promise<Rating> {
  const row = await readBack(tx, enfantId, date, plageId);
  if (!row) throw new Error(`[rating.repo] rating (${enfantId}, ${date}, ${plageId}) missing after its write`);
  return fromRow(row);
}

/** The entry of a rating written: the row as stored, whole; none when the write changed nothing. */
function ratingEntry(tx: Transaction, enfantId: number, date: string, plageId: number): EntrySource {
  return async (deviceUuid, { rowsAffected }) => {
    if (rowsAffected === 0) return null;
    const row = await readBack(tx, enfantId, date, plageId);
    if (!row) throw new Error(`[rating.repo] rating (${enfantId}, ${date}, ${plageId}) missing after its write`);
    const rating = fromRow(row);
    return {
      tableName: 'ratings',
      rowId: await syncIdDeLaNotation(enfantId, date, plageId, { tx, deviceUuid }),
      op: 'update',
      payload: ratingPayload(row, await syncIdDeLEnfant(enfantId, { tx, deviceUuid })),
      rowUpdatedAt: rating.updatedAt ?? rating.createdAt,
    };
  };
}

/** A child's ratings, all or from `since` on, newest date first. */
async function list(enfantId: number, since?: string): Promise<Rating[]> {
  const db = await getDb();
  const rows =
    since === undefined
      ? await db.select(`SELECT ${COLUMNS} FROM ratings WHERE enfant_id = $1 ORDER BY planning_date DESC, id DESC`, [enfantId])
      : await db.select(
          `SELECT ${COLUMNS} FROM ratings WHERE enfant_id = $1 AND planning_date >= $2 ORDER BY planning_date DESC, id DESC`,
          [enfantId, since],
        );
  return rows.map(fromRow);
}

async function listForDay(date: string): Promise<Rating[]> {
  if (!DATE_PATTERN.test(date)) throw new Error(`[rating.repo] date format invalide : ${date}`);
  const rows = await (await getDb()).select(
    `SELECT ${COLUMNS} FROM ratings WHERE planning_date = $1 ORDER BY enfant_id, plage_id`,
    [date],
  );
  return rows.map(fromRow);
}

async function upsert(input: RatingInput): Promise<Rating> {
  if (!VALUES.includes(input.value)) throw new Error(`[rating.repo] value invalide : ${String(input.value)}`);
  if (!DATE_PATTERN.test(input.planningDate)) {
    throw new Error(`[rating.repo] planningDate format invalide : ${input.planningDate}`);
  }
  const hasNote = input.note !== undefined;
  const note = typeof input.note === 'string' ? cutNote(input.note, true) : null;
  const now = new Date().toISOString();
  const { enfantId, planningDate, plageId } = input;
  const row = {
    enfant_id: enfantId, planning_date: planningDate, plage_id: plageId, activite_id: input.activiteId, value: input.value, note,
    created_at: now, updated_at: null,
  };
  // The note column changes on conflict only when the caller gave a note.
  const conflict = { key: ['enfant_id', 'planning_date', 'plage_id'], take: hasNote ? ['value', 'note'] : ['value'], set: { updated_at: now } };
  return withSyncedWrites(async (tx, writes) => {
    await writes.upsert('ratings', row, conflict, ratingEntry(tx, enfantId, planningDate, plageId));
    return readRating(tx, enfantId, planningDate, plageId);
  });
}

/**
 * Writes a child's word on a slot: a rating "OK" is created when the child has none there; a
 * null word clears the stored one and writes nothing at all when there is no rating.
 */
async function upsertNote(
  enfantId: number,
  date: string,
  plageId: number,
  activiteId: string,
  note: string | null,
): Promise<Rating | null> {
  const now = new Date().toISOString();
  const key = { enfant_id: enfantId, planning_date: date, plage_id: plageId };
  return withSyncedWrites(async (tx, writes) => {
    const entry = ratingEntry(tx, enfantId, date, plageId);
    if (note === null) {
      const { rowsAffected } = await writes.update('ratings', { note: null, updated_at: now }, key, entry);
      if (rowsAffected === 0) return null;
    } else {
      const row = { ...key, activite_id: activiteId, value: 'OK', note: cutNote(note, false), created_at: now, updated_at: null };
      await writes.upsert('ratings', row, { key: Object.keys(key), take: ['note'], set: { updated_at: now } }, entry);
    }
    return readRating(tx, enfantId, date, plageId);
  });
}

/** Deletes a rating and journals the deletion, also when there was nothing to delete. */
async function deleteRating(enfantId: number, date: string, plageId: number): Promise<void> {
  await withSyncedWrites(async (tx, writes) => {
    await writes.delete('ratings', { enfant_id: enfantId, planning_date: date, plage_id: plageId }, async (deviceUuid) => ({
      tableName: 'ratings',
      rowId: await syncIdDeLaNotation(enfantId, date, plageId, { tx, deviceUuid }),
      op: 'delete',
      payload: {},
      rowUpdatedAt: new Date().toISOString(),
    }));
  });
}

export const ratingRepo = { list, listForDay, upsert, upsertNote, delete: deleteRating };
