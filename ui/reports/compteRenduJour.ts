// The daily report of one child and one date (the "carnet de liaison"): its record and the
// repository over `comptes_rendus_jour`. Each save is stored with its journal entry so that the
// report reaches the companion application; the PDF's path is kept apart and never journaled.
import { trimmedOrNull } from '../app';
import { COMPTE_RENDU_FIELDS, getDb, tableOf, unjournaled, withSyncedWrites } from '../db';
import { syncIdDeLEnfant, syncIdDuCarnet, type SyncIdScope } from '../sync';

export type Appetit = 'bien' | 'moyen' | 'peu';
export type Selles = 'oui' | 'non';

export interface CompteRenduJour {
  id: number;
  enfantId: number;
  date: string;
  inclureActivites: boolean;
  arrivee: string | null;
  depart: string | null;
  repasAppetit: Appetit | null;
  repasNote: string | null;
  gouterAppetit: Appetit | null;
  gouterNote: string | null;
  biberons: string | null;
  sieste: string | null;
  change: string | null;
  selles: Selles | null;
  humeur: string | null;
  temperature: string | null;
  sante: string | null;
  motLibre: string | null;
  affaires: string | null;
  createdAt: string;
  updatedAt: string;
}

export type CompteRenduJourInput = Omit<CompteRenduJour, 'id' | 'createdAt' | 'updatedAt'>;

export interface CompteRenduEntree {
  date: string;
  filePath: string | null;
}

type Content = Omit<CompteRenduJourInput, 'enfantId' | 'date'>;
type ContentField = keyof Content;
// The content fields with their columns, in the companion's order.
const CONTENT = Object.entries(tableOf<Content>()(COMPTE_RENDU_FIELDS)) as [
  ContentField,
  (typeof COMPTE_RENDU_FIELDS)[ContentField],
][];

const SELECT_COLUMNS = ['id', 'enfant_id', 'date', ...CONTENT.map(([, f]) => f.column), 'created_at', 'updated_at'].join(', ');

type Row = Record<string, unknown>;

function rowToCompteRendu(row: Row): CompteRenduJour {
  const content = Object.fromEntries(
    CONTENT.map(([field, { column, kind }]) => [field, kind === 'flag' ? row[column] === 1 : (row[column] ?? null)]),
  );
  return {
    id: row.id as number,
    enfantId: row.enfant_id as number,
    date: row.date as string,
    ...(content as Content),
    createdAt: row.created_at as string,
    updatedAt: row.updated_at as string,
  };
}

/** The input as it is stored: texts normalised, the flag as 1 or 0, the coded fields as given. */
export function normaliserCompteRendu(input: CompteRenduJourInput): CompteRenduJourInput {
  const out = { ...input };
  for (const [field, { kind }] of CONTENT) {
    if (kind === 'text') (out as Record<string, unknown>)[field] = trimmedOrNull(input[field] as string | null);
  }
  return out;
}

function columnValue(input: CompteRenduJourInput, field: ContentField): unknown {
  if (field === 'inclureActivites') return input.inclureActivites ? 1 : 0;
  return input[field] ?? null;
}

export async function getCompteRenduJour(enfantId: number, date: string): Promise<CompteRenduJour | null> {
  const rows = await (await getDb()).select<Row>(
    `SELECT ${SELECT_COLUMNS} FROM comptes_rendus_jour WHERE enfant_id = $1 AND date = $2`,
    [enfantId, date],
  );
  return rows.length > 0 ? rowToCompteRendu(rows[0]) : null;
}

/** The child's reports, newest date first, with the path of the last PDF written for each. */
export async function listComptesRendusJour(enfantId: number): Promise<CompteRenduEntree[]> {
  const rows = await (await getDb()).select<{ date: string; file_path: string | null }>(
    'SELECT date, file_path FROM comptes_rendus_jour WHERE enfant_id = $1 ORDER BY date DESC',
    [enfantId],
  );
  return rows.map((row) => ({ date: row.date, filePath: row.file_path ?? null }));
}

/** Saves the child's report of that date, replacing every content field of an earlier save. */
export async function upsertCompteRenduJour(input: CompteRenduJourInput): Promise<void> {
  const now = new Date().toISOString();
  const stored = normaliserCompteRendu(input);
  const content = Object.fromEntries(CONTENT.map(([field, f]) => [f.column, columnValue(stored, field)]));
  const row = { enfant_id: stored.enfantId, date: stored.date, ...content, created_at: now, updated_at: now };
  // created_at and file_path keep what the first save and the last PDF wrote.
  const conflict = { key: ['enfant_id', 'date'], take: [...Object.keys(content), 'updated_at'] };
  await withSyncedWrites(async (tx, writes) => {
    await writes.upsert('comptes_rendus_jour', row, conflict, async (deviceUuid) => ({
      tableName: 'comptes_rendus_jour',
      rowId: await syncIdDuCarnet(stored.enfantId, stored.date, { tx, deviceUuid }),
      op: 'update',
      payload: await journalPayload(stored, now, { tx, deviceUuid }),
      rowUpdatedAt: now,
    }));
  });
}

// The companion's record: keys in this order, and the time of this save as created_at.
async function journalPayload(stored: CompteRenduJourInput, now: string, scope: SyncIdScope): Promise<Record<string, unknown>> {
  return {
    enfant_sync_id: await syncIdDeLEnfant(stored.enfantId, scope),
    date: stored.date,
    ...Object.fromEntries(CONTENT.map(([field, f]) => [f.sync, columnValue(stored, field)])),
    created_at: now,
  };
}

/**
 * Remembers where the report's PDF was written. A failure only costs the shortcut: the history
 * then looks for the file where it is conventionally written.
 */
export async function setCompteRenduFilePath(enfantId: number, date: string, path: string): Promise<void> {
  try {
    const db = unjournaled(await getDb(), "the PDF's path is this computer's own");
    await db.execute('UPDATE comptes_rendus_jour SET file_path = $1 WHERE enfant_id = $2 AND date = $3', [
      path,
      enfantId,
      date,
    ]);
  } catch (error) {
    console.warn('[comptes-rendus-jour] PDF path not stored (ignored):', error);
  }
}
