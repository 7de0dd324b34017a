// A stored row as the journal carries it whole: the payload a device needs to create the row
// from nothing. The seeding sends these, and settling a conflict sends the kept version.
import type { FieldKind, Row, Transaction } from '../../db';
import { COMPTE_RENDU_FIELD_MAP, ENFANT_FIELD_MAP, ENFANT_KINDS, MATERIEL_FIELD_MAP, MATERIEL_KINDS, type FieldMap } from './mergeFields';
import { readLocalRow } from './localRows';
import { toSyncId, type RowStateCache } from './rowState';

export type Payload = Record<string, unknown>;

/**
 * The payload key that marks a version chosen when settling a conflict. Settled on two devices,
 * the later choice stands everywhere; the earlier one, arriving where the later was made, is no
 * new conflict. The merger and the other devices' readers ignore keys they do not know.
 */
export const SETTLEMENT_KEY = 'arbitrage';

export function isSettlement(payload: unknown): boolean {
  return typeof payload === 'object' && payload !== null && (payload as Payload)[SETTLEMENT_KEY] === true;
}

function parseJson(text: unknown, fallback: unknown): unknown {
  if (typeof text !== 'string') return fallback;
  try {
    return JSON.parse(text);
  } catch {
    return fallback;
  }
}

function fromMap(row: Row, map: FieldMap, read: (key: string, value: unknown) => unknown): Payload {
  const out: Payload = { id: row.id };
  for (const [key, column] of map) out[key] = read(key, row[column] ?? null);
  return out;
}

// A stored value as the journal carries it: lists and maps read back from their JSON, flags as booleans.
function journalValue(kind: FieldKind | undefined, v: unknown): unknown {
  if (kind === 'list') return parseJson(v, []);
  if (kind === 'map') return parseJson(v, {});
  return kind === 'flag' ? v === 1 || v === true : v;
}

export function enfantPayload(row: Row): Payload {
  return fromMap(row, ENFANT_FIELD_MAP, (key, v) => journalValue(ENFANT_KINDS.get(key), v));
}

export function materielPayload(row: Row): Payload {
  const payload = fromMap(row, MATERIEL_FIELD_MAP, (key, v) => journalValue(MATERIEL_KINDS.get(key), v));
  // Sent along for the companion's lists; each device keeps its own.
  payload.date_modification = row.date_modification ?? null;
  return payload;
}

export function planningPayload(row: Row): Payload {
  return { date: row.date, profil_id: row.profil_id, plages: parseJson(row.plages_json, []) };
}

export function ratingPayload(row: Row, enfantSyncId: string): Payload {
  const { planning_date, plage_id, activite_id, value, note, created_at } = row;
  return { enfant_sync_id: enfantSyncId, planning_date, plage_id, activite_id, value, note, created_at };
}

export function photoMomentPayload(row: Row, enfantSyncId: string): Payload {
  const { date, plage_id, activite_id, photo_path, legende, inclure_compte_rendu, created_at } = row;
  return { enfant_sync_id: enfantSyncId, date, plage_id, activite_id, photo_path, legende, inclure_compte_rendu, created_at };
}

const COMPTE_RENDU_KEYS = [...COMPTE_RENDU_FIELD_MAP.map(([key]) => key), 'created_at'];

export function compteRenduPayload(row: Row, enfantSyncId: string): Payload {
  const out: Payload = { enfant_sync_id: enfantSyncId, date: row.date };
  for (const key of COMPTE_RENDU_KEYS) out[key] = row[key] ?? null;
  return out;
}

export function profilPayload(row: Row): Payload {
  const empty = (v: unknown) => (typeof v === 'string' && v.trim() === '' ? null : (v ?? null));
  return {
    id: 1,
    prenom: row.prenom ?? '',
    nom: empty(row.nom),
    photo: row.photo ?? null,
    numero_agrement: empty(row.numero_agrement),
    date_premier_agrement: row.date_premier_agrement ?? null,
    capacite_accueil: row.capacite_accueil ?? null,
    adresse: empty(row.adresse),
  };
}

/** The operation under which a whole row travels: the id tables as an insert, so a new device creates it. */
export const wholeRowOp = (table: string) =>
  table === 'enfants' || table === 'materiel' || table === 'photos_moment' ? 'insert' : 'update';

/** The whole-row payload of a sync id, or null when the row is not stored here. */
export async function journalPayloadOf(
  db: Transaction,
  table: string,
  syncId: string,
  localId: string,
  myUuid: string,
  cache?: RowStateCache,
): Promise<Payload | null> {
  const row = await readLocalRow(db, table, syncId, localId, myUuid, cache);
  return row ? payloadOfRow(db, table, row, myUuid) : null;
}

/** A stored row (every column under its name) as the whole payload of its table. */
export async function payloadOfRow(db: Transaction, table: string, row: Row, myUuid: string): Promise<Payload | null> {
  const childSyncId = async () => toSyncId('enfants', String(row.enfant_id), myUuid, db);
  switch (table) {
    case 'enfants':
      return enfantPayload(row);
    case 'materiel':
      return materielPayload(row);
    case 'planning':
      return planningPayload(row);
    case 'profil_am':
      return profilPayload(row);
    case 'ratings':
      return ratingPayload(row, await childSyncId());
    case 'photos_moment':
      return photoMomentPayload(row, await childSyncId());
    case 'comptes_rendus_jour':
      return compteRenduPayload(row, await childSyncId());
    case 'settings':
      return { key: row.key, value: row.value };
    default:
      return null;
  }
}
