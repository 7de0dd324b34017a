// How a remote payload becomes column values: one map per table from payload key to column
// (column names in statements come only from here), and the coercions each table applies. The
// records that have a field table (child, material, daily report) have their maps derived from it.
import { trimmedOrNull } from '../../app';
import { COMPTE_RENDU_FIELDS, ENFANT_FIELDS, MATERIEL_FIELDS, syncedFields, type FieldKind, type SyncedField } from '../../db';

/** The type of a column, to which a peer's value is converted before it is stored. */
export type ColumnKind = 'text' | 'integer' | 'real' | 'flag' | 'json';

export type FieldMap = ReadonlyArray<readonly [key: string, column: string, kind: ColumnKind]>;

const same = (kind: ColumnKind, keys: string[]): FieldMap => keys.map((k) => [k, k, kind] as const);

// How each kind of record field is stored.
const COLUMN_KIND: Readonly<Record<FieldKind, ColumnKind>> = {
  key: 'integer',
  name: 'text',
  text: 'text',
  date: 'text',
  time: 'text',
  choice: 'text',
  photo: 'text',
  number: 'integer',
  list: 'json',
  map: 'json',
  flag: 'flag',
  stamp: 'text',
};

const mapOf = (fields: SyncedField[]): FieldMap => fields.map((f) => [f.sync, f.column, COLUMN_KIND[f.kind]] as const);
const kindsOf = (fields: SyncedField[]): ReadonlyMap<string, FieldKind> => new Map(fields.map((f) => [f.sync, f.kind]));
const flagsOf = (fields: SyncedField[]): ReadonlySet<string> => new Set(fields.filter((f) => f.kind === 'flag').map((f) => f.sync));

const ENFANT_SYNCED = syncedFields(ENFANT_FIELDS);
const MATERIEL_SYNCED = syncedFields(MATERIEL_FIELDS);
const COMPTE_RENDU_SYNCED = syncedFields(COMPTE_RENDU_FIELDS);

export const ENFANT_FIELD_MAP: FieldMap = mapOf(ENFANT_SYNCED);
export const MATERIEL_FIELD_MAP: FieldMap = mapOf(MATERIEL_SYNCED);
export const COMPTE_RENDU_FIELD_MAP: FieldMap = mapOf(COMPTE_RENDU_SYNCED);

/** The kind of each synced field of the child and of the material, by its journal name. */
export const ENFANT_KINDS = kindsOf(ENFANT_SYNCED);
export const MATERIEL_KINDS = kindsOf(MATERIEL_SYNCED);

export const ENFANT_FLAGS = flagsOf(ENFANT_SYNCED);
export const MATERIEL_FLAGS = flagsOf(MATERIEL_SYNCED);
export const COMPTE_RENDU_FLAGS = flagsOf(COMPTE_RENDU_SYNCED);

export const PHOTO_MOMENT_FIELD_MAP: FieldMap = [
  ['date', 'date', 'text'],
  ['plage_id', 'plage_id', 'integer'],
  ...same('text', ['activite_id', 'photo_path', 'legende']),
  ['inclure_compte_rendu', 'inclure_compte_rendu', 'flag'],
  ['created_at', 'created_at', 'text'],
];

export const PROFIL_AM_SYNC_FIELDS: FieldMap = [
  ...same('text', ['prenom', 'nom', 'photo', 'numero_agrement', 'date_premier_agrement']),
  ['capacite_accueil', 'capacite_accueil', 'integer'],
  ['adresse', 'adresse', 'text'],
];

export const RATING_VALUES: ReadonlySet<string> = new Set(['LOVED', 'OK', 'PASSED']);

export const asFlag = (v: unknown) => (v === true || (typeof v === 'number' && v !== 0) || (typeof v === 'string' && v !== '') ? 1 : 0);

// A peer's value as its column takes it: lists and maps as JSON (none as empty), flags as 0 or
// 1, texts trimmed or null when blank.
function coerceByKind(kind: FieldKind | undefined, value: unknown): unknown {
  if (kind === 'list') return value === null ? '[]' : JSON.stringify(value);
  if (kind === 'map') return value === null ? '{}' : JSON.stringify(value);
  if (kind === 'flag') return asFlag(value);
  return typeof value === 'string' ? trimmedOrNull(value) : value;
}

export function coerceEnfantField(key: string, value: unknown): unknown {
  return coerceByKind(ENFANT_KINDS.get(key), value);
}

export function coerceMaterielField(key: string, value: unknown): unknown {
  const kind = MATERIEL_KINDS.get(key);
  if (kind === 'name' && typeof value === 'string') return value.trim() || 'Sans nom';
  return coerceByKind(kind, value);
}

export const asIs = (_key: string, value: unknown): unknown => value;

// A picture from another device is taken only as an image it sent along: a path would name a
// file of this device, possibly another child's photo.
const PICTURE_DATA_URL = /^data:image\/(?:jpeg|png|webp);base64,[A-Za-z0-9+/]*={0,2}$/;
/** The fields that carry a picture. */
export const PICTURE_KEYS = new Set(['photo_path', 'photo']);

export function isAcceptablePicture(value: unknown): boolean {
  return value === null || (typeof value === 'string' && PICTURE_DATA_URL.test(value));
}

export interface ColumnValue {
  column: string;
  value: unknown;
}

/** A peer's value that its column cannot take: the entry that carries it is skipped. */
export class FieldTypeError extends Error {}

const NUMBER_TEXT = /^\s*-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?\s*$/;

/**
 * A value converted to its column's type. Booleans are 1 or 0; numbers given as text are read;
 * texts take numbers as their decimal writing. Anything else cannot be stored in that column.
 */
export function toColumnType(kind: ColumnKind, value: unknown): { ok: true; value: unknown } | { ok: false } {
  if (value === null) return { ok: true, value: null };
  const asNumber = typeof value === 'number' ? value : typeof value === 'string' && NUMBER_TEXT.test(value) ? Number(value) : NaN;
  switch (kind) {
    case 'text':
    case 'json':
      if (typeof value === 'string') return { ok: true, value };
      return typeof value === 'number' && Number.isFinite(value) ? { ok: true, value: String(value) } : { ok: false };
    case 'integer':
      return Number.isInteger(asNumber) ? { ok: true, value: asNumber } : { ok: false };
    case 'real':
      return Number.isFinite(asNumber) ? { ok: true, value: asNumber } : { ok: false };
    case 'flag':
      if (typeof value === 'boolean') return { ok: true, value: value ? 1 : 0 };
      if (value === 'true' || value === 'false') return { ok: true, value: value === 'true' ? 1 : 0 };
      return asNumber === 0 || asNumber === 1 ? { ok: true, value: asNumber } : { ok: false };
  }
}

// The longest text a peer's value may carry, by what it holds: a value beyond them (a first name
// of megabytes) would make every list that shows it too large to read, so its entry is skipped.
export const NAME_MAX_CHARS = 200;
export const TEXT_MAX_CHARS = 10_000;
export const JSON_MAX_CHARS = 100_000;
/** A picture sent along as a data URL: the journal embeds at most 1,500,000 characters, a phone a little more. */
export const PICTURE_MAX_CHARS = 2_000_000;

const NAME_KEYS: ReadonlySet<string> = new Set([
  'prenom',
  'nom',
  ...[...ENFANT_KINDS, ...MATERIEL_KINDS].filter(([, kind]) => kind === 'name').map(([key]) => key),
]);

function maxCharsOf(key: string, kind: ColumnKind): number {
  if (PICTURE_KEYS.has(key)) return PICTURE_MAX_CHARS;
  if (NAME_KEYS.has(key)) return NAME_MAX_CHARS;
  return kind === 'json' ? JSON_MAX_CHARS : TEXT_MAX_CHARS;
}

/** Refuses a text longer than `max`: the entry that carries it is skipped. */
export function checkLength(table: string, key: string, value: unknown, max: number): void {
  if (typeof value === 'string' && value.length > max) {
    throw new FieldTypeError(`[repo-merge] ${table}: remote value too long for ${key} (${value.length} chars > ${max}), entry skipped.`);
  }
}

/**
 * The columns of the keys present in `payload`, in map order, each converted to its column's
 * type; a refused picture is left out. A value its column cannot take, or longer than its kind
 * allows, throws `FieldTypeError`.
 */
export function columnsOf(
  table: string,
  map: FieldMap,
  payload: Record<string, unknown>,
  coerce: (key: string, value: unknown) => unknown,
): ColumnValue[] {
  const out: ColumnValue[] = [];
  for (const [key, column, kind] of map) {
    if (!Object.prototype.hasOwnProperty.call(payload, key)) continue;
    const value = payload[key];
    if (PICTURE_KEYS.has(key) && !isAcceptablePicture(value)) {
      console.warn(`[repo-merge] ${table}: remote picture refused (neither a data URL picture nor null), ${column} unchanged.`);
      continue;
    }
    const converted = toColumnType(kind, coerce(key, value));
    if (!converted.ok) {
      throw new FieldTypeError(`[repo-merge] ${table}: remote value of an unexpected type for ${key} (${JSON.stringify(value)}), entry skipped.`);
    }
    checkLength(table, key, converted.value, maxCharsOf(key, kind));
    out.push({ column, value: converted.value });
  }
  return out;
}

export const hasColumn = (cols: ColumnValue[], column: string) => cols.some((c) => c.column === column);
