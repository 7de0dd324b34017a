// How a remote payload becomes column values: one map per table from payload key to column
// (column names in statements come only from here), and the coercions each table applies.
import { trimmedOrNull } from '../../app';

/** The type of a column, to which a peer's value is converted before it is stored. */
export type ColumnKind = 'text' | 'integer' | 'real' | 'flag' | 'json';

export type FieldMap = ReadonlyArray<readonly [key: string, column: string, kind: ColumnKind]>;

const same = (kind: ColumnKind, keys: string[]): FieldMap => keys.map((k) => [k, k, kind] as const);

export const ENFANT_FIELD_MAP: FieldMap = [
  ...same('text', ['prenom', 'nom', 'date_naissance', 'genre', 'photo_path']),
  ['jours_presence', 'jours_presence_json', 'json'],
  ['demi_journees', 'demi_journees_json', 'json'],
  ...same('text', ['heure_arrivee', 'heure_depart', 'heure_sieste']),
  ['duree_sieste', 'duree_sieste', 'integer'],
  ...same('text', [
    'allergies', 'preferences', 'a_eviter', 'langue_maison', 'parent1_nom', 'parent1_tel', 'parent1_email', 'parent2_nom',
    'parent2_tel', 'parent2_email',
  ]),
  ...same('flag', ['autorisation_photos', 'autorisation_compte_rendu', 'autorisation_sortie']),
  ['notes_libres', 'notes_libres', 'text'],
  ['est_archive', 'est_archive', 'flag'],
  ...same('text', ['date_archivage', 'date_creation']),
];

export const MATERIEL_FIELD_MAP: FieldMap = [
  ['nom', 'nom', 'text'],
  ['photo_path', 'photo_path', 'text'],
  ['themes', 'themes_json', 'json'],
  ['categories', 'categories_json', 'json'],
  ['age_min_mois', 'age_min_mois', 'integer'],
  ...same('text', ['lieu', 'notes']),
  ['est_disponible', 'est_disponible', 'flag'],
  ['date_creation', 'date_creation', 'text'],
];

export const COMPTE_RENDU_FIELD_MAP: FieldMap = [
  ['inclure_activites', 'inclure_activites', 'flag'],
  ...same('text', [
    'arrivee', 'depart', 'repas_appetit', 'repas_note', 'gouter_appetit', 'gouter_note', 'biberons', 'sieste', 'change',
    'selles', 'humeur', 'temperature', 'sante', 'mot_libre', 'affaires',
  ]),
];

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

export const ENFANT_FLAGS: ReadonlySet<string> = new Set(['autorisation_photos', 'autorisation_compte_rendu', 'autorisation_sortie', 'est_archive']);

export const asFlag = (v: unknown) => (v === true || (typeof v === 'number' && v !== 0) || (typeof v === 'string' && v !== '') ? 1 : 0);

export function coerceEnfantField(key: string, value: unknown): unknown {
  if (key === 'jours_presence') return value === null ? '[]' : JSON.stringify(value);
  if (key === 'demi_journees') return value === null ? '{}' : JSON.stringify(value);
  if (ENFANT_FLAGS.has(key)) return asFlag(value);
  return typeof value === 'string' ? trimmedOrNull(value) : value;
}

export function coerceMaterielField(key: string, value: unknown): unknown {
  if (key === 'themes' || key === 'categories') return value === null ? '[]' : JSON.stringify(value);
  if (key === 'est_disponible') return asFlag(value);
  if (key === 'nom' && typeof value === 'string') return value.trim() || 'Sans nom';
  return typeof value === 'string' ? trimmedOrNull(value) : value;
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

/**
 * The columns of the keys present in `payload`, in map order, each converted to its column's
 * type; a refused picture is left out. A value its column cannot take throws `FieldTypeError`.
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
      console.warn(`[repo-merge] ${table} : image distante refusée (ni image en data URL ni null) — ${column} inchangée.`);
      continue;
    }
    const converted = toColumnType(kind, coerce(key, value));
    if (!converted.ok) {
      throw new FieldTypeError(`[repo-merge] ${table} : valeur distante de type inattendu pour ${key} (${JSON.stringify(value)}) — entrée ignorée.`);
    }
    out.push({ column, value: converted.value });
  }
  return out;
}

export const hasColumn = (cols: ColumnValue[], column: string) => cols.some((c) => c.column === column);
