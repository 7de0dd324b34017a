// What the sync page tells of a conflict: which record it concerns, in words the user knows,
// and the fields whose values differ between this device's version and the other one.
import { getDb } from '../db';
import type { SyncConflict } from './bookkeeping';
import { decomposerSyncIdCarnet, decomposerSyncIdNotation, enfantLocalIdDepuisSyncId } from './syncIds';

export interface ConflictField {
  name: string;
  mine: string;
  theirs: string;
}

export interface ConflictDetails {
  /** The record: a child's first name, a material's name, a date, a child and a date; null when unknown. */
  record: string | null;
  /** A calendar date ("YYYY-MM-DD") the record is about, for the page to format. */
  date: string | null;
  fields: ConflictField[];
}

// Bookkeeping columns change with every write: they tell nothing about what the user changed.
const IGNORED_FIELDS = new Set(['id', 'updated_at', 'date_modification', 'created_at', 'date_creation', 'enfant_id']);
const SHOWN_VALUE_CHARS = 120;

function parsePayload(json: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(json);
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

function shown(value: unknown): string {
  if (value === undefined || value === null) return '';
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  // Pictures travel as data addresses of several hundred kilobytes.
  return text.length > SHOWN_VALUE_CHARS ? `${text.slice(0, SHOWN_VALUE_CHARS)}…` : text;
}

export function differingFields(mine: Record<string, unknown>, theirs: Record<string, unknown>): ConflictField[] {
  const names = [...new Set([...Object.keys(mine), ...Object.keys(theirs)])].filter((n) => !IGNORED_FIELDS.has(n)).sort();
  return names
    .filter((n) => JSON.stringify(mine[n] ?? null) !== JSON.stringify(theirs[n] ?? null))
    .map((name) => ({ name, mine: shown(mine[name]), theirs: shown(theirs[name]) }));
}

const text = (v: unknown) => (typeof v === 'string' && v.trim() !== '' ? v.trim() : null);

async function childFirstName(enfantSyncId: string): Promise<string | null> {
  const id = await enfantLocalIdDepuisSyncId(enfantSyncId);
  if (id === null) return null;
  const rows = await (await getDb()).select<{ prenom: string }>('SELECT prenom FROM enfants WHERE id = $1', [id]);
  return text(rows[0]?.prenom);
}

export async function describeSyncConflict(conflict: SyncConflict): Promise<ConflictDetails> {
  const mine = parsePayload(conflict.localPayloadJson);
  const theirs = parsePayload(conflict.remotePayloadJson);
  const fields = differingFields(mine, theirs);
  const either = (field: string) => text(mine[field]) ?? text(theirs[field]);
  switch (conflict.tableName) {
    case 'enfants':
      return { record: either('prenom'), date: null, fields };
    case 'materiel':
      return { record: either('nom'), date: null, fields };
    case 'planning':
      return { record: null, date: conflict.rowId, fields };
    case 'ratings': {
      const parts = decomposerSyncIdNotation(conflict.rowId);
      return { record: parts && (await childFirstName(parts.enfantSyncId)), date: parts?.planningDate ?? null, fields };
    }
    case 'comptes_rendus_jour': {
      const parts = decomposerSyncIdCarnet(conflict.rowId);
      return { record: parts && (await childFirstName(parts.enfantSyncId)), date: parts?.date ?? null, fields };
    }
    default:
      return { record: null, date: null, fields };
  }
}
