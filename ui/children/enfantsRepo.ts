// The child repository: every read and write of `enfants`, each write stored with its entry in
// the write journal so that the change reaches the companion application.
import { trimmedOrNull } from '../app';
import { getDb, unjournaled, withSyncedWrites } from '../db';
import { deletePictureFiles } from '../photos';
import { eraseChildTraces } from '../sync';
import {
  ENFANT_COLUMNS,
  ENFANT_CREATION_FIELDS,
  ENFANT_EDITABLE_FIELDS,
  ENFANT_FIELDS,
  rowToEnfant,
  type Enfant,
  type EnfantChanges,
  type EnfantCreationField,
  type EnfantEditableField,
  type EnfantInput,
  type EnfantRow,
} from './enfant';

const SELECT_ENFANTS = `SELECT ${ENFANT_COLUMNS.join(', ')} FROM enfants`;

// The only fields `updateEnfant` writes. Keys of a change are looked up here, never put into the
// statement as they come, so a change carrying any other key cannot touch another column.
const EDITABLE_FIELDS: ReadonlySet<string> = new Set(ENFANT_EDITABLE_FIELDS);

function isEditable(key: string): key is EnfantEditableField {
  return EDITABLE_FIELDS.has(key);
}

function columnValue(field: EnfantEditableField, value: unknown): unknown {
  const { kind } = ENFANT_FIELDS[field];
  if (kind === 'list') return JSON.stringify(value ?? []);
  if (kind === 'map') return JSON.stringify(value ?? {});
  if (kind === 'flag') return value === true ? 1 : 0;
  if (typeof value === 'string') return trimmedOrNull(value);
  return value ?? null;
}

// A new child's values as typed: a first name is trimmed, other texts are trimmed or left out
// when blank, the rest is stored as it comes.
function creationValue(field: EnfantCreationField, input: EnfantInput): unknown {
  const value: unknown = input[field];
  switch (ENFANT_FIELDS[field].kind) {
    case 'name':
      return (value as string).trim();
    case 'text':
      return trimmedOrNull(value as string | null | undefined);
    case 'list':
      return JSON.stringify(value ?? []);
    case 'map':
      return JSON.stringify(value ?? {});
    default:
      return value ?? null;
  }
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
  const row: Record<string, unknown> = { [ENFANT_FIELDS.date_creation.column]: now };
  for (const field of ENFANT_CREATION_FIELDS) row[ENFANT_FIELDS[field].column] = creationValue(field, input);
  return withSyncedWrites(async (_tx, writes) => {
    // The peer gets what the user typed; it applies its own trimming.
    const stored = await writes.insert('enfants', row, async (_me, { lastInsertId: id }) => ({
      tableName: 'enfants',
      rowId: id,
      op: 'insert',
      payload: { ...input, id, date_creation: now },
      rowUpdatedAt: now,
    }));
    return stored.lastInsertId;
  });
}

/** Changes the given fields of a child; a change without any editable field does nothing. */
export async function updateEnfant(id: number, changes: EnfantChanges): Promise<void> {
  const fields = Object.keys(changes).filter(isEditable);
  if (fields.length === 0) return;
  const set: Record<string, unknown> = {};
  const payload: Record<string, unknown> = { id };
  for (const field of fields) {
    set[ENFANT_FIELDS[field].column] = columnValue(field, changes[field]);
    payload[field] = changes[field];
  }
  await withSyncedWrites(async (_tx, writes) => {
    await writes.update('enfants', set, { id }, { tableName: 'enfants', rowId: id, op: 'update', payload });
  });
}

/** Takes a child out of the list of children in care. */
export function archiveEnfant(id: number): Promise<void> {
  return setArchived(id, true);
}

/** Brings an archived child back into the list of children in care. */
export function unarchiveEnfant(id: number): Promise<void> {
  return setArchived(id, false);
}

async function setArchived(id: number, archived: boolean): Promise<void> {
  const now = new Date().toISOString();
  const dateArchivage = archived ? now : null;
  await withSyncedWrites(async (_tx, writes) => {
    await writes.update('enfants', { est_archive: archived ? 1 : 0, date_archivage: dateArchivage }, { id }, {
      tableName: 'enfants',
      rowId: id,
      op: 'update',
      payload: { id, est_archive: archived, date_archivage: dateArchivage },
      rowUpdatedAt: now,
    });
  });
}

/**
 * Erases a child: its record, daily reports, ratings and moment photos (these by the database's
 * rule), all or nothing, and whatever sync kept of them; then the files made from its pictures.
 * Only the deletion itself is journaled, for the other devices.
 */
export async function deleteEnfant(id: number): Promise<void> {
  const pictures = await withSyncedWrites(async (tx, writes) => {
    const held = await tx.select<{ photo_path: string | null }>(
      'SELECT photo_path FROM enfants WHERE id = $1 UNION ALL SELECT photo_path FROM photos_moment WHERE enfant_id = $1',
      [id],
    );
    const withChild = unjournaled(tx, "a child's own rows: the child's deletion, journaled below, takes them away on every device");
    await withChild.execute('DELETE FROM comptes_rendus_jour WHERE enfant_id = $1', [id]);
    await withChild.execute('DELETE FROM ratings WHERE enfant_id = $1', [id]);
    await tx.execute('DELETE FROM reports WHERE enfant_id = $1', [id]);
    await writes.delete('enfants', { id }, { tableName: 'enfants', rowId: id, op: 'delete', payload: { id } });
    await eraseChildTraces(tx, id);
    return held.map((r) => r.photo_path);
  });
  await deletePictureFiles(pictures);
}
