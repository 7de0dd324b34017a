// Material items: every read and write of `materiel`, each write stored with its journal entry
// so that the change reaches the companion application.
import { trimmedOrNull } from '../app';
import { MATERIEL_FIELDS, getDb, withSyncedWrites, type FieldKind } from '../db';
import { MATERIEL_COLUMNS, rowToMateriel, type Materiel, type MaterielInput, type MaterielRow } from './materiel';

type EditedField = keyof MaterielInput;
// The fields the form writes, in table order: the insert and the update take them in this order.
// est_disponible is never written here: it stays as it is unless a sync brings another value.
const EDITED = Object.entries(MATERIEL_FIELDS).filter(([, f]) => f.edited) as [
  EditedField,
  (typeof MATERIEL_FIELDS)[EditedField],
][];

function columnValue(kind: FieldKind, value: unknown): unknown {
  if (kind === 'name') return (value as string).trim();
  if (kind === 'list') return JSON.stringify(value ?? []);
  if (kind === 'text') return trimmedOrNull(value as string | null | undefined);
  return value;
}

/** The edited fields of `input` by column. */
function columnValues(input: MaterielInput): Record<string, unknown> {
  return Object.fromEntries(EDITED.map(([field, { column, kind }]) => [column, columnValue(kind, input[field])]));
}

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
  return withSyncedWrites(async (_tx, writes) => {
    // The peer gets the input as typed; it applies its own trimming.
    const stored = await writes.insert('materiel', { ...columnValues(input), date_creation: now }, async (_me, { lastInsertId: id }) => ({
      tableName: 'materiel',
      rowId: id,
      op: 'insert',
      payload: { ...input, id, date_creation: now },
      rowUpdatedAt: now,
    }));
    return stored.lastInsertId;
  });
}

/** Replaces every field of a material item with the input's. */
export async function updateMateriel(id: number, input: MaterielInput): Promise<void> {
  const now = new Date().toISOString();
  await withSyncedWrites(async (_tx, writes) => {
    await writes.update('materiel', { ...columnValues(input), date_modification: now }, { id }, {
      tableName: 'materiel', rowId: id, op: 'update', payload: { id, ...input }, rowUpdatedAt: now,
    });
  });
}

/** Removes a material item and its activity links; its photo file is the caller's business. */
export async function deleteMateriel(id: number): Promise<void> {
  await withSyncedWrites(async (_tx, writes) => {
    await writes.delete('materiel', { id }, { tableName: 'materiel', rowId: id, op: 'delete', payload: { id } });
  });
}
