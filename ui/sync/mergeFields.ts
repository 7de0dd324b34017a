// How a remote payload becomes column values: one map per table from payload key to column
// (column names in statements come only from here), and the coercions each table applies.

export type FieldMap = ReadonlyArray<readonly [key: string, column: string]>;

const same = (keys: string[]): FieldMap => keys.map((k) => [k, k] as const);

export const ENFANT_FIELD_MAP: FieldMap = [
  ['prenom', 'prenom'],
  ['nom', 'nom'],
  ['date_naissance', 'date_naissance'],
  ['genre', 'genre'],
  ['photo_path', 'photo_path'],
  ['jours_presence', 'jours_presence_json'],
  ['demi_journees', 'demi_journees_json'],
  ...same([
    'heure_arrivee', 'heure_depart', 'heure_sieste', 'duree_sieste', 'allergies', 'preferences', 'a_eviter',
    'langue_maison', 'parent1_nom', 'parent1_tel', 'parent1_email', 'parent2_nom', 'parent2_tel', 'parent2_email',
    'autorisation_photos', 'autorisation_compte_rendu', 'autorisation_sortie', 'notes_libres', 'est_archive',
    'date_archivage', 'date_creation',
  ]),
];

export const MATERIEL_FIELD_MAP: FieldMap = [
  ['nom', 'nom'],
  ['photo_path', 'photo_path'],
  ['themes', 'themes_json'],
  ['categories', 'categories_json'],
  ...same(['age_min_mois', 'lieu', 'notes', 'est_disponible', 'date_creation']),
];

export const COMPTE_RENDU_FIELD_MAP: FieldMap = same([
  'inclure_activites', 'arrivee', 'depart', 'repas_appetit', 'repas_note', 'gouter_appetit', 'gouter_note',
  'biberons', 'sieste', 'change', 'selles', 'humeur', 'temperature', 'sante', 'mot_libre', 'affaires',
]);

export const PHOTO_MOMENT_FIELD_MAP: FieldMap = same([
  'date', 'plage_id', 'activite_id', 'photo_path', 'legende', 'inclure_compte_rendu', 'created_at',
]);

export const PROFIL_AM_SYNC_FIELDS: FieldMap = same([
  'prenom', 'nom', 'photo', 'numero_agrement', 'date_premier_agrement', 'capacite_accueil', 'adresse',
]);

export const RATING_VALUES: ReadonlySet<string> = new Set(['LOVED', 'OK', 'PASSED']);

export const ENFANT_FLAGS: ReadonlySet<string> = new Set(['autorisation_photos', 'autorisation_compte_rendu', 'autorisation_sortie', 'est_archive']);

export const asFlag = (v: unknown) => (v === true || (typeof v === 'number' && v !== 0) || (typeof v === 'string' && v !== '') ? 1 : 0);

function trimmedOrNull(v: string): string | null {
  const t = v.trim();
  return t === '' ? null : t;
}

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

/** The columns of the keys present in `payload`, in map order; a refused picture is left out. */
export function columnsOf(
  table: string,
  map: FieldMap,
  payload: Record<string, unknown>,
  coerce: (key: string, value: unknown) => unknown,
): ColumnValue[] {
  const out: ColumnValue[] = [];
  for (const [key, column] of map) {
    if (!Object.prototype.hasOwnProperty.call(payload, key)) continue;
    const value = payload[key];
    if (PICTURE_KEYS.has(key) && !isAcceptablePicture(value)) {
      console.warn(`[repo-merge] ${table} : image distante refusée (ni image en data URL ni null) — ${column} inchangée.`);
      continue;
    }
    out.push({ column, value: coerce(key, value) });
  }
  return out;
}

export const hasColumn = (cols: ColumnValue[], column: string) => cols.some((c) => c.column === column);
