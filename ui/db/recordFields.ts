// The fields of the records that travel to other devices: one table per record, one row per
// field, giving its column and how it is stored. The records' repositories read and write through
// these tables and sync derives from them what it sends and what it takes from a peer, so a field
// added to a table is stored and synced alike. They sit here, under both, because sync must not
// reach up into the records' own folders.

/**
 * How a field is stored, which decides how a value reaches its column: `name` trimmed, `text`
 * trimmed or null when blank, dates, times, choices, photo paths and numbers as they are, `list`
 * and `map` as JSON, `flag` as 0 or 1; `key` and `stamp` are set by the database and the repository.
 */
export type FieldKind =
  | 'key'
  | 'name'
  | 'text'
  | 'date'
  | 'time'
  | 'choice'
  | 'photo'
  | 'number'
  | 'list'
  | 'map'
  | 'flag'
  | 'stamp';

/** A field of a table; `sync` is the name the journal carries it under, or null when it stays here. */
interface RecordField {
  column: string;
  kind: FieldKind;
  sync: string | null;
}

const field = <Col extends string, K extends FieldKind, E extends boolean, C extends boolean>(
  column: Col,
  kind: K,
  editable: E,
  atCreation: C,
) => ({ column, kind, editable, atCreation });

/**
 * Every field of the child record, in the order every read selects them: its column, its kind,
 * whether `updateEnfant` may change it, and whether a new child is made with it (nap,
 * authorisations and notes come later, from the detail page). The journal names a field as the
 * record does; the key stays on this device.
 */
export const ENFANT_FIELDS = {
  id: field('id', 'key', false, false),
  prenom: field('prenom', 'name', true, true),
  nom: field('nom', 'text', true, true),
  date_naissance: field('date_naissance', 'date', true, true),
  genre: field('genre', 'choice', true, true),
  photo_path: field('photo_path', 'photo', true, true),
  jours_presence: field('jours_presence_json', 'list', true, true),
  demi_journees: field('demi_journees_json', 'map', true, true),
  heure_arrivee: field('heure_arrivee', 'time', true, true),
  heure_depart: field('heure_depart', 'time', true, true),
  heure_sieste: field('heure_sieste', 'time', true, false),
  duree_sieste: field('duree_sieste', 'number', true, false),
  allergies: field('allergies', 'text', true, true),
  preferences: field('preferences', 'text', true, true),
  a_eviter: field('a_eviter', 'text', true, true),
  langue_maison: field('langue_maison', 'text', true, true),
  parent1_nom: field('parent1_nom', 'text', true, true),
  parent1_tel: field('parent1_tel', 'text', true, true),
  parent1_email: field('parent1_email', 'text', true, true),
  parent2_nom: field('parent2_nom', 'text', true, true),
  parent2_tel: field('parent2_tel', 'text', true, true),
  parent2_email: field('parent2_email', 'text', true, true),
  autorisation_photos: field('autorisation_photos', 'flag', true, false),
  autorisation_compte_rendu: field('autorisation_compte_rendu', 'flag', true, false),
  autorisation_sortie: field('autorisation_sortie', 'flag', true, false),
  notes_libres: field('notes_libres', 'text', true, false),
  est_archive: field('est_archive', 'flag', false, false),
  date_creation: field('date_creation', 'stamp', false, false),
  date_archivage: field('date_archivage', 'stamp', false, false),
} as const;

/**
 * Every field of a material item, in the order every read selects them, and whether the item's
 * form writes it. The journal names a field as the record does. Its last change is sent along but
 * each device keeps its own, so it is not taken from a peer; the availability only comes from one.
 */
export const MATERIEL_FIELDS = {
  id: { column: 'id', kind: 'key', sync: null, edited: false },
  nom: { column: 'nom', kind: 'name', sync: 'nom', edited: true },
  photo_path: { column: 'photo_path', kind: 'photo', sync: 'photo_path', edited: true },
  themes: { column: 'themes_json', kind: 'list', sync: 'themes', edited: true },
  categories: { column: 'categories_json', kind: 'list', sync: 'categories', edited: true },
  age_min_mois: { column: 'age_min_mois', kind: 'number', sync: 'age_min_mois', edited: true },
  lieu: { column: 'lieu', kind: 'choice', sync: 'lieu', edited: true },
  notes: { column: 'notes', kind: 'text', sync: 'notes', edited: true },
  est_disponible: { column: 'est_disponible', kind: 'flag', sync: 'est_disponible', edited: false },
  date_creation: { column: 'date_creation', kind: 'stamp', sync: 'date_creation', edited: false },
  date_modification: { column: 'date_modification', kind: 'stamp', sync: null, edited: false },
} as const satisfies Record<string, RecordField & { edited: boolean }>;

/**
 * The content of a daily report, in the order the companion's record lists it: the record's
 * name for each field, its column, which is also the name the journal carries it under, and its
 * kind (the coded answers are choices, stored as given). The child, the date and the times of
 * the row are not content: the row's sync id and the journal entry carry them.
 */
export const COMPTE_RENDU_FIELDS = {
  inclureActivites: { column: 'inclure_activites', kind: 'flag', sync: 'inclure_activites' },
  arrivee: { column: 'arrivee', kind: 'text', sync: 'arrivee' },
  depart: { column: 'depart', kind: 'text', sync: 'depart' },
  repasAppetit: { column: 'repas_appetit', kind: 'choice', sync: 'repas_appetit' },
  repasNote: { column: 'repas_note', kind: 'text', sync: 'repas_note' },
  gouterAppetit: { column: 'gouter_appetit', kind: 'choice', sync: 'gouter_appetit' },
  gouterNote: { column: 'gouter_note', kind: 'text', sync: 'gouter_note' },
  biberons: { column: 'biberons', kind: 'text', sync: 'biberons' },
  sieste: { column: 'sieste', kind: 'text', sync: 'sieste' },
  change: { column: 'change', kind: 'text', sync: 'change' },
  selles: { column: 'selles', kind: 'choice', sync: 'selles' },
  humeur: { column: 'humeur', kind: 'text', sync: 'humeur' },
  temperature: { column: 'temperature', kind: 'text', sync: 'temperature' },
  sante: { column: 'sante', kind: 'text', sync: 'sante' },
  motLibre: { column: 'mot_libre', kind: 'text', sync: 'mot_libre' },
  affaires: { column: 'affaires', kind: 'text', sync: 'affaires' },
} as const satisfies Record<string, RecordField>;

/**
 * A field table as it is, accepted by the compiler only when it names exactly the fields of the
 * record `R`: a field added to the record and not to its table, or the other way, fails the build.
 */
export const tableOf =
  <R>() =>
  <T extends Record<keyof R, unknown> & Record<Exclude<keyof T, keyof R>, never>>(table: T): T =>
    table;

/** A field that travels: its name in the journal, its column and its kind. */
export interface SyncedField {
  sync: string;
  column: string;
  kind: FieldKind;
}

type FieldTable = Readonly<Record<string, { column: string; kind: FieldKind; sync?: string | null }>>;

/**
 * The fields of a table that travel, in table order. A row without a journal name (the child's)
 * travels under the record's name for it; the key never travels.
 */
export function syncedFields(fields: FieldTable): SyncedField[] {
  return Object.entries(fields).flatMap(([name, f]) => {
    const sync = f.sync === undefined ? (f.kind === 'key' ? null : name) : f.sync;
    return sync === null ? [] : [{ sync, column: f.column, kind: f.kind }];
  });
}

const columnsOfTable = (fields: FieldTable): string[] => Object.values(fields).map((f) => f.column);

/**
 * The tables whose rows travel to other devices, with every column a synced write may name: the
 * field tables' columns for the records that have one, the rest fixed here. `withSyncedWrites`
 * builds its statements from these names only, and the executor refuses any other write to these
 * tables. (Of `settings` only the shared keys travel; their writes go through the journal by hand.)
 */
export const SYNCED_TABLES = {
  enfants: columnsOfTable(ENFANT_FIELDS),
  materiel: columnsOfTable(MATERIEL_FIELDS),
  comptes_rendus_jour: ['id', 'enfant_id', 'date', ...columnsOfTable(COMPTE_RENDU_FIELDS), 'file_path', 'created_at', 'updated_at'],
  planning: ['id', 'date', 'profil_id', 'plages_json', 'statistiques_json', 'contexte_json', 'date_generation'],
  profil_am: [
    'id', 'prenom', 'nom', 'photo', 'numero_agrement', 'date_premier_agrement', 'capacite_accueil', 'adresse', 'langue',
    'demarrer_par', 'notifier_changements', 'heure_accueil', 'heure_dernier_depart', 'jours_travail',
  ],
  ratings: ['id', 'enfant_id', 'planning_date', 'plage_id', 'activite_id', 'value', 'note', 'created_at', 'updated_at'],
  photos_moment: [
    'id', 'enfant_id', 'date', 'plage_id', 'activite_id', 'photo_path', 'legende', 'inclure_compte_rendu', 'created_at', 'updated_at',
  ],
} as const satisfies Record<string, readonly string[]>;

export type SyncedTable = keyof typeof SYNCED_TABLES;

/** Whether `table` is one whose rows travel. */
export function isSyncedTable(table: string): table is SyncedTable {
  return Object.hasOwn(SYNCED_TABLES, table);
}
