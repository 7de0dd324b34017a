// Material items: every read and write of `materiel`, each write stored with its journal entry
// so that the change reaches the companion application.
import { trimmedOrNull } from '../app';
import { MATERIEL_FIELDS, getDb, type FieldKind } from '../db';
import { withJournal } from '../sync';
import { MATERIEL_COLUMNS, rowToMateriel, type Materiel, type MaterielInput, type MaterielRow } from './materiel';

type EditedField = keyof MaterielInput;
// The fields the form writes, in table order: the insert and the update take them in this order.
// est_disponible is never written here: it stays as it is unless a sync brings another value.
const EDITED = Object.entries(MATERIEL_FIELDS).filter(([, f]) => f.edited) as [
  EditedField,
  (typeof MATERIEL_FIELDS)[EditedField],
][];
const EDITED_COLUMNS = EDITED.map(([, f]) => f.column);

function columnValue(kind: FieldKind, value: unknown): unknown {
  if (kind === 'name') return (value as string).trim();
  if (kind === 'list') return JSON.stringify(value ?? []);
  if (kind === 'text') return trimmedOrNull(value as string | null | undefined);
  return value;
}

function columnValues(input: MaterielInput): unknown[] {
  return EDITED.map(([field, { kind }]) => columnValue(kind, input[field]));
}

const placeholders = (from: number, count: number) => Array.from({ length: count }, (_, i) => `$${from + i}`).join(', ');
const INSERT_SQL = `INSERT INTO materiel (${EDITED_COLUMNS.join(', ')}, date_creation) VALUES (${placeholders(1, EDITED.length + 1)})`;
const UPDATE_SQL =
  `UPDATE materiel SET ${EDITED_COLUMNS.map((column, i) => `${column} = $${i + 1}`).join(', ')}, ` +
  `date_modification = $${EDITED.length + 1} WHERE id = $${EDITED.length + 2}`;

/** Every material item, available or not, newest first. */
export async function listMateriel(): Promise<Materiel[]> {
  const db = await getDb();
  const rows = await db.select<MaterielRow>(
    `SELECT ${MATERIEL_COLUMNS.join(', ')} FROM materiel ORDER BY date_creation DESC`,
  );
  return rows.map(rowToMateriel);
}

/** Adds a material item; answers its id. */
export async function createMateriel(input: MaterielInput): Promise<number> {
  const now = new Date().toISOString();
  return withJournal(async (tx, journal) => {
    const { lastInsertId: id } = await tx.execute(INSERT_SQL, [...columnValues(input), now]);
    // The peer gets the input as typed; it applies its own trimming.
    await journal.record({
      tableName: 'materiel',
      rowId: id,
      op: 'insert',
      payload: { ...input, id, date_creation: now },
      rowUpdatedAt: now,
    });
    return id;
  });
}

/** Replaces every field of a material item with the input's. */
export async function updateMateriel(id: number, input: MaterielInput): Promise<void> {
  const now = new Date().toISOString();
  await withJournal(async (tx, journal) => {
    await tx.execute(UPDATE_SQL, [...columnValues(input), now, id]);
    await journal.record({ tableName: 'materiel', rowId: id, op: 'update', payload: { id, ...input }, rowUpdatedAt: now });
  });
}

/** Removes a material item and its activity links; its photo file is the caller's business. */
export async function deleteMateriel(id: number): Promise<void> {
  await withJournal(async (tx, journal) => {
    await tx.execute('DELETE FROM materiel WHERE id = $1', [id]);
    await journal.record({ tableName: 'materiel', rowId: id, op: 'delete', payload: { id } });
  });
}
