// What the sync page tells of a conflict: which record it concerns, in words the user knows,
// and the fields whose values differ between this device's version and the other one.
//
// The two sides are not stored alike: the local version is the row as read from its table
// (column names, lists as JSON text, flags as 1 and 0), the other one is a journal payload (the
// journal's names, lists and booleans), and often only the fields that the other device changed.
// So the local row is first turned into a journal payload by the same functions that journal a
// whole row, and only the fields that the other side carries and that the merger would write are
// compared, each as the merger would store it.
import { getDb, type Row } from '../../db';
import type { SyncConflict } from './bookkeeping';
import {
  compteRenduPayload,
  enfantPayload,
  materielPayload,
  photoMomentPayload,
  planningPayload,
  profilPayload,
  ratingPayload,
  type Payload,
} from './journalPayloads';
import {
  asFlag,
  asIs,
  coerceEnfantField,
  coerceMaterielField,
  COMPTE_RENDU_FIELD_MAP,
  COMPTE_RENDU_FLAGS,
  ENFANT_FIELD_MAP,
  ENFANT_FLAGS,
  isAcceptablePicture,
  MATERIEL_FIELD_MAP,
  MATERIEL_FLAGS,
  PHOTO_MOMENT_FIELD_MAP,
  PICTURE_KEYS,
  PROFIL_AM_SYNC_FIELDS,
  type FieldMap,
} from './mergeFields';
import { embedPhotoForSync } from './photoEmbed';
import { decomposerSyncIdCarnet, decomposerSyncIdNotation, enfantLocalIdDepuisSyncId } from './syncIds';

/** A value as the page shows it: a text, a yes or no, a picture, or nothing. */
export type ShownValue =
  | { kind: 'text'; text: string }
  | { kind: 'flag'; on: boolean }
  | { kind: 'picture'; src: string }
  | { kind: 'none' };

export interface ConflictField {
  /** The field's name in the journal. */
  name: string;
  /** The translation key of the field's label. */
  labelKey: string;
  mine: ShownValue;
  theirs: ShownValue;
}

/** What each side did: both edited the row, or one of them deleted it. */
export type ConflictSides = 'both_edited' | 'deleted_here' | 'deleted_there';

export interface ConflictDetails {
  /** The record: a child's first name, a material's name, a date, a child and a date; null when unknown. */
  record: string | null;
  sides: ConflictSides;
  /** A calendar date ("YYYY-MM-DD") the record is about, for the page to format. */
  date: string | null;
  fields: ConflictField[];
}

interface TableFields {
  /** The journal fields a change of this table can bring, in the order they are shown. */
  keys: readonly string[];
  /** The stored row in the journal's shape. */
  toJournal: (row: Row) => Payload;
  /** What the merger would store for a field's value. */
  stored: (key: string, value: unknown) => unknown;
  /** Fields that are a yes or a no, whatever form they travel in. */
  flags: ReadonlySet<string>;
  /** Labels that this table names apart from the common ones. */
  labels?: Readonly<Record<string, string>>;
}

// Creation times are bookkeeping: the merger keeps the local one of an existing row.
const BOOKKEEPING = new Set(['date_creation', 'created_at']);
const keysOf = (map: FieldMap) => map.map(([key]) => key).filter((key) => !BOOKKEEPING.has(key));

// The rating and report sync ids name the child; the payload's child id is not shown.
const NO_CHILD = '';

const TABLES: Readonly<Record<string, TableFields>> = {
  enfants: { keys: keysOf(ENFANT_FIELD_MAP), toJournal: enfantPayload, stored: coerceEnfantField, flags: ENFANT_FLAGS },
  materiel: {
    keys: keysOf(MATERIEL_FIELD_MAP),
    toJournal: materielPayload,
    stored: coerceMaterielField,
    flags: MATERIEL_FLAGS,
    labels: { nom: 'reglages.sync.field.nom_materiel' },
  },
  planning: { keys: ['profil_id', 'plages'], toJournal: planningPayload, stored: asIs, flags: new Set() },
  profil_am: { keys: keysOf(PROFIL_AM_SYNC_FIELDS), toJournal: profilPayload, stored: asIs, flags: new Set() },
  ratings: {
    keys: ['value', 'activite_id', 'note'],
    toJournal: (row) => ratingPayload(row, NO_CHILD),
    stored: asIs,
    flags: new Set(),
    labels: { value: 'reglages.sync.field.appreciation' },
  },
  comptes_rendus_jour: {
    keys: keysOf(COMPTE_RENDU_FIELD_MAP),
    toJournal: (row) => compteRenduPayload(row, NO_CHILD),
    stored: asIs,
    flags: COMPTE_RENDU_FLAGS,
  },
  photos_moment: {
    keys: keysOf(PHOTO_MOMENT_FIELD_MAP),
    toJournal: (row) => photoMomentPayload(row, NO_CHILD),
    stored: asIs,
    flags: new Set(['inclure_compte_rendu']),
  },
  settings: {
    keys: ['value'],
    toJournal: (row) => ({ key: row.key, value: row.value }),
    stored: asIs,
    flags: new Set(),
    labels: { value: 'reglages.sync.field.fetes' },
  },
};

/** The label key of each field a change of `table` can bring, for the dictionaries' check. */
export function conflictFieldLabelKeys(table: string): string[] {
  const fields = TABLES[table];
  return fields ? fields.keys.map((key) => labelKeyOf(fields, key)) : [];
}

const labelKeyOf = (fields: TableFields, key: string) => fields.labels?.[key] ?? `reglages.sync.field.${key}`;

const SHOWN_VALUE_CHARS = 120;

function parseObject(json: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(json);
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** JSON with the keys of every object sorted, so that two equal maps written in another order compare equal. */
function canonical(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) =>
    typeof v === 'object' && v !== null && !Array.isArray(v)
      ? Object.fromEntries(Object.entries(v as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : v,
  ) ?? 'null';
}

// Fields stored as JSON text: the merger writes the text of the value, read back here so that
// the order of a map's keys does not count as a change.
const JSON_FIELDS = new Set(['jours_presence', 'demi_journees', 'themes', 'categories']);

/** A value as the merger would store it, in a form where equal values give equal texts. */
function comparable(fields: TableFields, key: string, value: unknown): string {
  const stored = fields.stored(key, value ?? null);
  if (JSON_FIELDS.has(key) && typeof stored === 'string') {
    try {
      return canonical(JSON.parse(stored));
    } catch {
      return canonical(stored);
    }
  }
  return canonical(stored);
}

const isFlagOn = (v: unknown) => asFlag(v) === 1;

const isEmpty = (v: unknown) =>
  v === undefined ||
  v === null ||
  v === '' ||
  (Array.isArray(v) && v.length === 0) ||
  (typeof v === 'object' && v !== null && Object.keys(v).length === 0);

function shown(fields: TableFields, key: string, value: unknown): ShownValue {
  if (fields.flags.has(key) && value !== undefined && value !== null) return { kind: 'flag', on: isFlagOn(value) };
  if (isEmpty(value)) return { kind: 'none' };
  if (typeof value === 'string' && value.startsWith('data:')) {
    return isAcceptablePicture(value) ? { kind: 'picture', src: value } : { kind: 'none' };
  }
  const written =
    typeof value === 'string'
      ? value
      : Array.isArray(value) && value.every((v) => typeof v !== 'object' || v === null)
        ? value.join(', ')
        : JSON.stringify(value);
  return { kind: 'text', text: written.length > SHOWN_VALUE_CHARS ? `${written.slice(0, SHOWN_VALUE_CHARS)}…` : written };
}

/**
 * The fields the other side's change carries whose value differs from this device's row.
 * `localRow` is the stored row (null when this device has none: every value it brings is then new);
 * `remote` the journal payload.
 */
export async function differingFields(table: string, localRow: Row | null, remote: Record<string, unknown>): Promise<ConflictField[]> {
  const fields = TABLES[table];
  if (!fields) return [];
  // A picture the merger would refuse leaves the stored one in place: it is no difference.
  const carried = fields.keys.filter(
    (key) => Object.prototype.hasOwnProperty.call(remote, key) && (!PICTURE_KEYS.has(key) || isAcceptablePicture(remote[key])),
  );
  if (carried.length === 0) return [];
  let mine: Payload = localRow ? fields.toJournal(localRow) : {};
  // A stored picture travels as its data URL: read it the same way before comparing.
  if (localRow && carried.some((key) => key === 'photo_path')) mine = (await embedPhotoForSync(table, mine)) as Payload;
  return carried
    .filter((key) => comparable(fields, key, mine[key]) !== comparable(fields, key, remote[key]))
    .map((key) => ({
      name: key,
      labelKey: labelKeyOf(fields, key),
      mine: shown(fields, key, mine[key]),
      theirs: shown(fields, key, remote[key]),
    }));
}

const text = (v: unknown) => (typeof v === 'string' && v.trim() !== '' ? v.trim() : null);

async function childFirstName(enfantSyncId: string): Promise<string | null> {
  const id = await enfantLocalIdDepuisSyncId(enfantSyncId);
  if (id === null) return null;
  const rows = await (await getDb()).select<{ prenom: string }>('SELECT prenom FROM enfants WHERE id = $1', [id]);
  return text(rows[0]?.prenom);
}

export async function describeSyncConflict(conflict: SyncConflict): Promise<ConflictDetails> {
  const localRow = parseObject(conflict.localPayloadJson);
  const remote = parseObject(conflict.remotePayloadJson) ?? {};
  const fields = await differingFields(conflict.tableName, localRow, remote);
  const either = (field: string) => text(localRow?.[field]) ?? text(remote[field]);
  const sides: ConflictSides = conflict.remoteOp === 'delete' ? 'deleted_there' : localRow === null ? 'deleted_here' : 'both_edited';
  switch (conflict.tableName) {
    case 'enfants':
      return { record: either('prenom'), sides, date: null, fields };
    case 'materiel':
      return { record: either('nom'), sides, date: null, fields };
    case 'planning':
      return { record: null, sides, date: conflict.rowId, fields };
    case 'ratings': {
      const parts = decomposerSyncIdNotation(conflict.rowId);
      return { record: parts && (await childFirstName(parts.enfantSyncId)), sides, date: parts?.planningDate ?? null, fields };
    }
    case 'comptes_rendus_jour': {
      const parts = decomposerSyncIdCarnet(conflict.rowId);
      return { record: parts && (await childFirstName(parts.enfantSyncId)), sides, date: parts?.date ?? null, fields };
    }
    default:
      return { record: null, sides, date: null, fields };
  }
}
