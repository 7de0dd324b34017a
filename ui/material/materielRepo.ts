// Material items: every read and write of `materiel`, each write stored with its journal entry
// so that the change reaches the companion application.
import { trimmedOrNull } from '../app';
import { getDb } from '../db';
import { withJournal } from '../sync';
import { MATERIEL_COLUMNS, rowToMateriel, type Materiel, type MaterielInput, type MaterielRow } from './materiel';

// The column values shared by the insert and the update, in the order both statements take them.
// est_disponible is never written here: it stays as it is unless a sync brings another value.
function columnValues(input: MaterielInput): unknown[] {
  return [
    input.nom.trim(),
    input.photo_path,
    JSON.stringify(input.themes),
    JSON.stringify(input.categories ?? []),
    input.age_min_mois,
    input.lieu,
    trimmedOrNull(input.notes),
  ];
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
  return withJournal(async (tx, journal) => {
    const { lastInsertId: id } = await tx.execute(
      `INSERT INTO materiel (nom, photo_path, themes_json, categories_json, age_min_mois, lieu, notes, date_creation)
       VALUES ($1, $2, $3, $4, $5, $6, $7, $8)`,
      [...columnValues(input), now],
    );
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
    await tx.execute(
      `UPDATE materiel SET nom = $1, photo_path = $2, themes_json = $3, categories_json = $4, age_min_mois = $5,
         lieu = $6, notes = $7, date_modification = $8 WHERE id = $9`,
      [...columnValues(input), now, id],
    );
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
