// The child record as the interface holds it, how a row of `enfants` becomes one, and the one
// rule by which every screen decides whether a child comes on a weekday.
import { JOURS_LUNDI_DIMANCHE, type JourSemaine } from '../app/dates';
import { ENFANT_FIELDS as FIELD_TABLE, tableOf, type FieldKind } from '../db';

export { JOURS_LUNDI_DIMANCHE, type JourSemaine };

export interface DemiJournee {
  matin: boolean;
  aprem: boolean;
}

export type DemiJournees = Partial<Record<JourSemaine, DemiJournee>>;

export type Genre = 'fille' | 'garcon';

export const JOURNEE_ENTIERE: Readonly<DemiJournee> = Object.freeze({ matin: true, aprem: true });

export interface Enfant {
  id: number;
  prenom: string;
  nom: string | null;
  date_naissance: string | null;
  genre: Genre | null;
  photo_path: string | null;
  jours_presence: string[];
  demi_journees: DemiJournees;
  heure_arrivee: string | null;
  heure_depart: string | null;
  heure_sieste: string | null;
  duree_sieste: number | null;
  allergies: string | null;
  preferences: string | null;
  a_eviter: string | null;
  langue_maison: string | null;
  parent1_nom: string | null;
  parent1_tel: string | null;
  parent1_email: string | null;
  parent2_nom: string | null;
  parent2_tel: string | null;
  parent2_email: string | null;
  autorisation_photos: boolean;
  autorisation_compte_rendu: boolean;
  autorisation_sortie: boolean;
  notes_libres: string | null;
  est_archive: boolean;
  date_creation: string;
  date_archivage: string | null;
}

export type EnfantFieldKind = FieldKind;

/** Every field of the child record (the table it shares with sync, checked against the record). */
export const ENFANT_FIELDS = tableOf<Enfant>()(FIELD_TABLE);

type Fields = typeof ENFANT_FIELDS;
export type EnfantField = Fields[keyof Fields];
type FieldsWhere<P> = { [N in keyof Fields]: Fields[N] extends P ? N : never }[keyof Fields];
// The kinds the child form shows as a text, date or time field ("" standing for none).
const TYPED_KINDS: ReadonlySet<EnfantFieldKind> = new Set(['text', 'date', 'time']);

export type EnfantCreationField = FieldsWhere<{ atCreation: true }>;
export type EnfantEditableField = FieldsWhere<{ editable: true }>;
export type EnfantTypedField = FieldsWhere<{ atCreation: true; kind: 'text' | 'date' | 'time' }>;

function fieldsWhere<N extends keyof Fields>(keep: (f: EnfantField) => boolean): N[] {
  return (Object.keys(ENFANT_FIELDS) as (keyof Fields)[]).filter((name) => keep(ENFANT_FIELDS[name])) as N[];
}

/** The fields a new child is made of, in column order. */
export const ENFANT_CREATION_FIELDS = fieldsWhere<EnfantCreationField>((f) => f.atCreation);
/** The fields `updateEnfant` may change. */
export const ENFANT_EDITABLE_FIELDS = fieldsWhere<EnfantEditableField>((f) => f.editable);
/** The fields of a new child that the form edits as typed text. */
export const ENFANT_TYPED_FIELDS = fieldsWhere<EnfantTypedField>((f) => f.atCreation && TYPED_KINDS.has(f.kind));

/** What a new child is made of. */
export type EnfantInput = Pick<Enfant, Exclude<EnfantCreationField, 'demi_journees'>> & { demi_journees?: DemiJournees };

/** The fields `updateEnfant` may change. */
export type EnfantChanges = Partial<Pick<Enfant, EnfantEditableField>>;

/** The columns every read selects, in this order. */
export const ENFANT_COLUMNS = Object.values(ENFANT_FIELDS).map((f) => f.column);

export type EnfantRow = Record<EnfantField['column'], unknown>;

function parseJson(text: unknown): unknown {
  if (typeof text !== 'string' || text === '') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The stored presence list; anything but a JSON array reads as no day. */
export function readJoursPresence(text: unknown): string[] {
  const value = parseJson(text);
  return Array.isArray(value) ? (value as string[]) : [];
}

/** The stored half-day map: only weekday entries with two boolean flags survive. */
export function readDemiJournees(text: unknown): DemiJournees {
  const value = parseJson(text);
  const map: DemiJournees = {};
  if (!isObject(value)) return map;
  for (const jour of JOURS_LUNDI_DIMANCHE) {
    const entry = value[jour];
    if (isObject(entry) && typeof entry.matin === 'boolean' && typeof entry.aprem === 'boolean') {
      map[jour] = { matin: entry.matin, aprem: entry.aprem };
    }
  }
  return map;
}

function readGenre(value: unknown): Genre | null {
  return value === 'fille' || value === 'garcon' ? value : null;
}

const text = (value: unknown) => (value === null || value === undefined ? null : (value as string));
const flag = (value: unknown) => value === 1;

export function rowToEnfant(row: EnfantRow): Enfant {
  return {
    id: row.id as number,
    prenom: row.prenom as string,
    nom: text(row.nom),
    date_naissance: text(row.date_naissance),
    genre: readGenre(row.genre),
    photo_path: text(row.photo_path),
    jours_presence: readJoursPresence(row.jours_presence_json),
    demi_journees: readDemiJournees(row.demi_journees_json),
    heure_arrivee: text(row.heure_arrivee),
    heure_depart: text(row.heure_depart),
    heure_sieste: text(row.heure_sieste),
    duree_sieste: row.duree_sieste === null || row.duree_sieste === undefined ? null : (row.duree_sieste as number),
    allergies: text(row.allergies),
    preferences: text(row.preferences),
    a_eviter: text(row.a_eviter),
    langue_maison: text(row.langue_maison),
    parent1_nom: text(row.parent1_nom),
    parent1_tel: text(row.parent1_tel),
    parent1_email: text(row.parent1_email),
    parent2_nom: text(row.parent2_nom),
    parent2_tel: text(row.parent2_tel),
    parent2_email: text(row.parent2_email),
    autorisation_photos: flag(row.autorisation_photos),
    autorisation_compte_rendu: flag(row.autorisation_compte_rendu),
    autorisation_sortie: flag(row.autorisation_sortie),
    notes_libres: text(row.notes_libres),
    est_archive: flag(row.est_archive),
    date_creation: row.date_creation as string,
    date_archivage: text(row.date_archivage),
  };
}

/**
 * Whether the child comes on `jour`, and for which halves: null when it does not come; a day
 * with no half-day entry, or with both halves off, is a whole day.
 */
export function presenceDemiJournee(
  enfant: Pick<Enfant, 'jours_presence' | 'demi_journees'>,
  jour: string,
): DemiJournee | null {
  if (!enfant.jours_presence.includes(jour)) return null;
  const entry = enfant.demi_journees[jour as JourSemaine];
  if (!entry || (!entry.matin && !entry.aprem)) return JOURNEE_ENTIERE;
  return entry;
}
