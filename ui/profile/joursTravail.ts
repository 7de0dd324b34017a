// The childminder's working days and half-days: one map from weekday to its two halves, kept as
// compact JSON in `profil_am.jours_travail` (row 1). Written by the wizard and the profile page.
import { JOURS_LUNDI_DIMANCHE, type JourSemaine } from '../app/dates';
import { executorOf, getDb, unjournaled, type Transaction } from '../db';

export interface DemiJourneeTravail {
  matin: boolean;
  aprem: boolean;
}

/** A day without an entry is not worked. */
export type JoursTravail = Partial<Record<JourSemaine, DemiJourneeTravail>>;

const SEMAINE_OUVREE: readonly JourSemaine[] = ['lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi'];

function joursParDefaut(): JoursTravail {
  return Object.fromEntries(SEMAINE_OUVREE.map((jour) => [jour, { matin: true, aprem: true }]));
}

function isDemiJournee(value: unknown): value is DemiJourneeTravail {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const { matin, aprem } = value as Record<string, unknown>;
  return typeof matin === 'boolean' && typeof aprem === 'boolean';
}

/**
 * Reads the stored text. Missing or unreadable text means the usual week (Monday to Friday, both
 * halves); an array of day names is the older form, where each named day was worked all day.
 */
export function parseJoursTravail(text: string | null | undefined): JoursTravail {
  if (!text) return joursParDefaut();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return joursParDefaut();
  }
  if (typeof value !== 'object' || value === null) return joursParDefaut();
  if (Array.isArray(value) && value.every((v) => typeof v === 'string')) {
    const jours: JoursTravail = {};
    for (const jour of JOURS_LUNDI_DIMANCHE) if (value.includes(jour)) jours[jour] = { matin: true, aprem: true };
    return jours;
  }
  const jours: JoursTravail = {};
  if (!Array.isArray(value)) {
    const stored = value as Record<string, unknown>;
    for (const jour of JOURS_LUNDI_DIMANCHE) {
      const entry = stored[jour];
      if (Object.prototype.hasOwnProperty.call(stored, jour) && isDemiJournee(entry)) {
        jours[jour] = { matin: entry.matin, aprem: entry.aprem };
      }
    }
  }
  return jours;
}

/** The worked days only, in weekday order: what is stored. */
export function joursTravailles(jours: JoursTravail): JoursTravail {
  const kept: JoursTravail = {};
  for (const jour of JOURS_LUNDI_DIMANCHE) {
    const entry = jours[jour];
    if (entry && (entry.matin || entry.aprem)) kept[jour] = { matin: entry.matin, aprem: entry.aprem };
  }
  return kept;
}

/** The map with one half of `jour` flipped; a day without an entry counts as both halves off. */
export function basculerDemiJournee(jours: JoursTravail, jour: JourSemaine, moitie: keyof DemiJourneeTravail): JoursTravail {
  const entry = jours[jour] ?? { matin: false, aprem: false };
  return { ...jours, [jour]: { ...entry, [moitie]: !entry[moitie] } };
}

export function estTravaille(entry: DemiJourneeTravail | undefined): boolean {
  return entry !== undefined && (entry.matin || entry.aprem);
}

export async function loadJoursTravail(): Promise<JoursTravail> {
  const db = await getDb();
  const rows = await db.select<{ jours_travail: string | null }>('SELECT jours_travail FROM profil_am WHERE id = 1');
  return parseJoursTravail(rows[0]?.jours_travail ?? null);
}

export async function saveJoursTravail(jours: JoursTravail, tx?: Transaction): Promise<void> {
  // Only the profile's identity travels (saveProfilComplet journals it); the working days are
  // this computer's own.
  const db = unjournaled(await executorOf(tx), 'the working days stay on this computer');
  await db.execute(
    'INSERT INTO profil_am (id, jours_travail) VALUES (1, $1) ON CONFLICT(id) DO UPDATE SET jours_travail = excluded.jours_travail',
    [JSON.stringify(joursTravailles(jours))],
  );
}
