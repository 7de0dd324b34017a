// The child repository: every read and write of `enfants`, each write followed by its entry in
// the write journal so that the change reaches the companion application.
import { getDb, withTransaction } from '../db';
import { trackWrite } from '../sync';
import { ENFANT_COLUMNS, rowToEnfant, type Enfant, type EnfantChanges, type EnfantInput, type EnfantRow } from './enfant';

const SELECT_ENFANTS = `SELECT ${ENFANT_COLUMNS.join(', ')} FROM enfants`;

// The only columns `updateEnfant` writes. Keys of a change are looked up here, never put into
// the statement as they come, so a change carrying any other key cannot touch another column.
const EDITABLE_COLUMNS: Readonly<Record<keyof EnfantChanges, string>> = {
  prenom: 'prenom',
  nom: 'nom',
  date_naissance: 'date_naissance',
  genre: 'genre',
  photo_path: 'photo_path',
  jours_presence: 'jours_presence_json',
  demi_journees: 'demi_journees_json',
  heure_arrivee: 'heure_arrivee',
  heure_depart: 'heure_depart',
  heure_sieste: 'heure_sieste',
  duree_sieste: 'duree_sieste',
  allergies: 'allergies',
  preferences: 'preferences',
  a_eviter: 'a_eviter',
  langue_maison: 'langue_maison',
  parent1_nom: 'parent1_nom',
  parent1_tel: 'parent1_tel',
  parent1_email: 'parent1_email',
  parent2_nom: 'parent2_nom',
  parent2_tel: 'parent2_tel',
  parent2_email: 'parent2_email',
  autorisation_photos: 'autorisation_photos',
  autorisation_compte_rendu: 'autorisation_compte_rendu',
  autorisation_sortie: 'autorisation_sortie',
  notes_libres: 'notes_libres',
};

const AUTORISATIONS = new Set(['autorisation_photos', 'autorisation_compte_rendu', 'autorisation_sortie']);

function isEditable(key: string): key is keyof EnfantChanges {
  return Object.prototype.hasOwnProperty.call(EDITABLE_COLUMNS, key);
}

/** Trimmed text, or null when nothing is left. */
function trimmedOrNull(value: string | null | undefined): string | null {
  if (value === null || value === undefined) return null;
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
}

function columnValue(field: keyof EnfantChanges, value: unknown): unknown {
  if (field === 'jours_presence') return JSON.stringify(value ?? []);
  if (field === 'demi_journees') return JSON.stringify(value ?? {});
  if (AUTORISATIONS.has(field)) return value === true ? 1 : 0;
  if (typeof value === 'string') return trimmedOrNull(value);
  return value ?? null;
}

async function selectEnfants(where: string, values: unknown[] = []): Promise<Enfant[]> {
  const db = await getDb();
  const rows = await db.select<EnfantRow>(`${SELECT_ENFANTS} ${where}`, values);
  return rows.map(rowToEnfant);
}

/** The children in care, by id. */
export function listEnfants(): Promise<Enfant[]> {
  return selectEnfants('WHERE est_archive = 0 ORDER BY id ASC');
}

/** The archived children, most recently archived first. */
export function listEnfantsArchives(): Promise<Enfant[]> {
  return selectEnfants('WHERE est_archive = 1 ORDER BY date_archivage DESC');
}

/** One child, archived or not; null when there is none. */
export async function getEnfant(id: number): Promise<Enfant | null> {
  const [enfant] = await selectEnfants('WHERE id = $1', [id]);
  return enfant ?? null;
}

/** Adds a child; answers its id. */
export async function createEnfant(input: EnfantInput): Promise<number> {
  const now = new Date().toISOString();
  const db = await getDb();
  const { lastInsertId } = await db.execute(
    `INSERT INTO enfants (prenom, nom, date_naissance, genre, photo_path, jours_presence_json, demi_journees_json,
       heure_arrivee, heure_depart, allergies, preferences, a_eviter, langue_maison,
       parent1_nom, parent1_tel, parent1_email, parent2_nom, parent2_tel, parent2_email, date_creation)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20)`,
    [
      input.prenom.trim(),
      trimmedOrNull(input.nom),
      input.date_naissance ?? null,
      input.genre ?? null,
      input.photo_path ?? null,
      JSON.stringify(input.jours_presence),
      JSON.stringify(input.demi_journees ?? {}),
      input.heure_arrivee ?? null,
      input.heure_depart ?? null,
      trimmedOrNull(input.allergies),
      trimmedOrNull(input.preferences),
      trimmedOrNull(input.a_eviter),
      trimmedOrNull(input.langue_maison),
      trimmedOrNull(input.parent1_nom),
      trimmedOrNull(input.parent1_tel),
      trimmedOrNull(input.parent1_email),
      trimmedOrNull(input.parent2_nom),
      trimmedOrNull(input.parent2_tel),
      trimmedOrNull(input.parent2_email),
      now,
    ],
  );
  const id = lastInsertId;
  // The peer gets what the user typed; it applies its own trimming.
  await trackWrite({
    tableName: 'enfants',
    rowId: id,
    op: 'insert',
    payload: { ...input, id, date_creation: now },
    rowUpdatedAt: now,
  });
  return id;
}

/** Changes the given fields of a child; a change without any editable field does nothing. */
export async function updateEnfant(id: number, changes: EnfantChanges): Promise<void> {
  const fields = Object.keys(changes).filter(isEditable);
  if (fields.length === 0) return;
  const assignments = fields.map((field, i) => `${EDITABLE_COLUMNS[field]} = $${i + 1}`);
  const values = fields.map((field) => columnValue(field, changes[field]));
  const db = await getDb();
  await db.execute(`UPDATE enfants SET ${assignments.join(', ')} WHERE id = $${fields.length + 1}`, [...values, id]);
  const payload: Record<string, unknown> = { id };
  for (const field of fields) payload[field] = changes[field];
  await trackWrite({ tableName: 'enfants', rowId: id, op: 'update', payload });
}

/** Takes a child out of the list of children in care. */
export async function archiveEnfant(id: number): Promise<void> {
  const now = new Date().toISOString();
  const db = await getDb();
  await db.execute('UPDATE enfants SET est_archive = 1, date_archivage = $1 WHERE id = $2', [now, id]);
  await trackWrite({
    tableName: 'enfants',
    rowId: id,
    op: 'update',
    payload: { id, est_archive: true, date_archivage: now },
    rowUpdatedAt: now,
  });
}

/** Brings an archived child back into the list of children in care. */
export async function unarchiveEnfant(id: number): Promise<void> {
  const now = new Date().toISOString();
  const db = await getDb();
  await db.execute('UPDATE enfants SET est_archive = 0, date_archivage = NULL WHERE id = $1', [id]);
  await trackWrite({
    tableName: 'enfants',
    rowId: id,
    op: 'update',
    payload: { id, est_archive: false, date_archivage: null },
    rowUpdatedAt: now,
  });
}

/** Deletes a child with its daily reports and ratings, all or nothing. */
export async function deleteEnfant(id: number): Promise<void> {
  await withTransaction(async (tx) => {
    await tx.execute('DELETE FROM comptes_rendus_jour WHERE enfant_id = $1', [id]);
    await tx.execute('DELETE FROM ratings WHERE enfant_id = $1', [id]);
    await tx.execute('DELETE FROM reports WHERE enfant_id = $1', [id]);
    await tx.execute('DELETE FROM enfants WHERE id = $1', [id]);
  });
  await trackWrite({ tableName: 'enfants', rowId: id, op: 'delete', payload: { id } });
}
