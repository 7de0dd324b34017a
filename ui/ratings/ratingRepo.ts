// How each child took to the activity of a slot. One row per (child, date, slot); every write is
// a single statement on that row, so a value change and a note commit that overlap never undo
// each other's column. Each write is stored with its journal entry for the companion application.
import { getDb, type Row, type Transaction } from '../db';
import { ratingPayload, syncIdDeLEnfant, syncIdDeLaNotation, withJournal, type Journal } from '../sync';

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

/** Reads the row back inside the write's transaction, journals it whole and returns it. */
async function readAndJournal(tx: Transaction, journal: Journal, enfantId: number, date: string, plageId: number): Promise<Rating> {
  const row = await readBack(tx, enfantId, date, plageId);
  if (!row) throw new Error(`[rating.repo] rating (${enfantId}, ${date}, ${plageId}) missing after its write`);
  const rating = fromRow(row);
  await journal.record(async (deviceUuid) => ({
    tableName: 'ratings',
    rowId: await syncIdDeLaNotation(enfantId, date, plageId, { tx, deviceUuid }),
    op: 'update',
    payload: ratingPayload(row, await syncIdDeLEnfant(enfantId, { tx, deviceUuid })),
    rowUpdatedAt: rating.updatedAt ?? rating.createdAt,
  }));
  return rating;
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
  return withJournal(async (tx, journal) => {
    // The note column changes on conflict only when the caller gave a note ($8 = 1).
    await tx.execute(
      `INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value, note, created_at, updated_at)
       VALUES ($1, $2, $3, $4, $5, $6, $7, NULL)
       ON CONFLICT (enfant_id, planning_date, plage_id) DO UPDATE SET
         value = excluded.value,
         note = CASE WHEN $8 = 1 THEN excluded.note ELSE ratings.note END,
         updated_at = $7`,
      [input.enfantId, input.planningDate, input.plageId, input.activiteId, input.value, note, now, hasNote ? 1 : 0],
    );
    return readAndJournal(tx, journal, input.enfantId, input.planningDate, input.plageId);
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
  return withJournal(async (tx, journal) => {
    if (note === null) {
      const { rowsAffected } = await tx.execute(`UPDATE ratings SET note = NULL, updated_at = $4 WHERE ${KEY_WHERE}`, [
        enfantId,
        date,
        plageId,
        now,
      ]);
      if (rowsAffected === 0) return null;
    } else {
      await tx.execute(
        `INSERT INTO ratings (enfant_id, planning_date, plage_id, activite_id, value, note, created_at, updated_at)
         VALUES ($1, $2, $3, $4, 'OK', $5, $6, NULL)
         ON CONFLICT (enfant_id, planning_date, plage_id) DO UPDATE SET note = excluded.note, updated_at = $6`,
        [enfantId, date, plageId, activiteId, cutNote(note, false), now],
      );
    }
    return readAndJournal(tx, journal, enfantId, date, plageId);
  });
}

/** Deletes a rating and journals the deletion, also when there was nothing to delete. */
async function deleteRating(enfantId: number, date: string, plageId: number): Promise<void> {
  await withJournal(async (tx, journal) => {
    await tx.execute(`DELETE FROM ratings WHERE ${KEY_WHERE}`, [enfantId, date, plageId]);
    await journal.record(async (deviceUuid) => ({
      tableName: 'ratings',
      rowId: await syncIdDeLaNotation(enfantId, date, plageId, { tx, deviceUuid }),
      op: 'delete',
      payload: {},
      rowUpdatedAt: new Date().toISOString(),
    }));
  });
}

export const ratingRepo = { list, listForDay, upsert, upsertNote, delete: deleteRating };
