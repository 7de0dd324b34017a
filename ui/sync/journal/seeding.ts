// Seeding: the rows written before sync was set up are journaled once, as if just written, so
// that the companion receives the whole library. A forced seeding (a new device in the folder,
// or the user's "send everything again") gives every row one fresh time, so the library wins
// against older changes on the other devices, and sends pictures even when the journal already
// carried them (a device that appeared since has never seen them).
import { getDb, getSettings, setSettings, type Row } from '../../db';
import { enfantPayload, materielPayload, photoMomentPayload, planningPayload, profilPayload, ratingPayload } from './journalPayloads';
import { REGLAGES_PARTAGES } from './sharedSettings';
import { syncIdDeLaNotation, syncIdDeLEnfant } from './syncIds';
import { trackWrite, type TrackedWrite } from './trackWrite';

export const SEEDED_SETTINGS_KEY = 'sync.seeded';
const PHOTO_WINDOW_DAYS = 30;

export interface SeedResult {
  enfants: number;
  materiel: number;
  planning: number;
  ratings: number;
  photos: number;
  skipped: boolean;
}

type Record_ = Record<string, unknown>;

/**
 * Where the seeding takes children, materials and the profile. The boot connects the domains'
 * own readers; until then (and for a domain without one) the rows are read here, as records of
 * the same shape.
 */
export interface SeedSources {
  loadProfil(): Promise<Record_ | null>;
  listEnfants(): Promise<Record_[]>;
  listEnfantsArchives(): Promise<Record_[]>;
  listMateriel(): Promise<Record_[]>;
}

const select = async (sql: string) => (await getDb()).select<Row>(sql);

const directSources: SeedSources = {
  async loadProfil() {
    return (await select('SELECT * FROM profil_am WHERE id = 1'))[0] ?? null;
  },
  async listEnfants() {
    return (await select('SELECT * FROM enfants WHERE est_archive = 0 ORDER BY id ASC')).map(enfantPayload);
  },
  async listEnfantsArchives() {
    return (await select('SELECT * FROM enfants WHERE est_archive = 1 ORDER BY date_archivage DESC, id DESC')).map(enfantPayload);
  },
  async listMateriel() {
    return (await select('SELECT * FROM materiel ORDER BY date_creation DESC, id DESC')).map(materielPayload);
  },
};

let sources: SeedSources = directSources;

export function setSeedSources(connected: Partial<SeedSources>): void {
  sources = { ...directSources, ...connected };
}

const text = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);

/** Today's local date moved back `days` calendar days, as "YYYY-MM-DD". */
function localDateDaysAgo(days: number): string {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - days);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

export async function seedExistingRowsForSync(force = false): Promise<SeedResult> {
  const result: SeedResult = { enfants: 0, materiel: 0, planning: 0, ratings: 0, photos: 0, skipped: false };
  if (!force && (await getSettings(SEEDED_SETTINGS_KEY))) return { ...result, skipped: true };
  const common = force ? new Date().toISOString() : null;
  const journal = (write: TrackedWrite, ownTime: string | null) =>
    trackWrite({ ...write, rowUpdatedAt: common ?? ownTime }, { keepQueuedPhoto: force });

  try {
    const profil = await sources.loadProfil();
    const payload = profil && profilPayload(profil);
    if (payload && (String(payload.prenom ?? '').trim() !== '' || payload.nom !== null)) {
      await journal({ tableName: 'profil_am', rowId: 1, op: 'update', payload }, null);
    }
  } catch (error) {
    console.warn('[sync] amorçage du profil KO (ignoré) :', error);
  }

  for (const enfant of [...(await sources.listEnfants()), ...(await sources.listEnfantsArchives())]) {
    await journal({ tableName: 'enfants', rowId: enfant.id as number, op: 'insert', payload: enfant }, text(enfant.date_creation));
    result.enfants += 1;
  }
  for (const materiel of await sources.listMateriel()) {
    const own = text(materiel.date_modification) ?? text(materiel.date_creation);
    await journal({ tableName: 'materiel', rowId: materiel.id as number, op: 'insert', payload: materiel }, own);
    result.materiel += 1;
  }

  const days = await select(
    `SELECT * FROM planning p WHERE date_generation = (SELECT max(date_generation) FROM planning q WHERE q.date = p.date)
     ORDER BY date ASC, id ASC`,
  );
  for (const day of days) {
    await journal({ tableName: 'planning', rowId: day.date as string, op: 'update', payload: planningPayload(day) }, text(day.date_generation));
    result.planning += 1;
  }

  for (const r of await select('SELECT * FROM ratings ORDER BY planning_date ASC, id ASC')) {
    const enfantId = r.enfant_id as number;
    const payload = ratingPayload(r, await syncIdDeLEnfant(enfantId));
    const rowId = await syncIdDeLaNotation(enfantId, r.planning_date as string, r.plage_id as number);
    await journal({ tableName: 'ratings', rowId, op: 'update', payload }, text(r.updated_at) ?? text(r.created_at));
    result.ratings += 1;
  }

  const cutoff = localDateDaysAgo(PHOTO_WINDOW_DAYS);
  const db = await getDb();
  for (const p of await db.select<Row>('SELECT * FROM photos_moment WHERE date >= $1 ORDER BY id ASC', [cutoff])) {
    const payload = photoMomentPayload(p, await syncIdDeLEnfant(p.enfant_id as number));
    await journal({ tableName: 'photos_moment', rowId: p.id as number, op: 'insert', payload }, text(p.updated_at) ?? text(p.created_at));
    result.photos += 1;
  }

  try {
    for (const key of REGLAGES_PARTAGES) {
      const value = await getSettings(key);
      if (value !== null) await journal({ tableName: 'settings', rowId: key, op: 'update', payload: { key, value } }, null);
    }
  } catch (error) {
    console.warn('[sync/seed] réglages partagés non amorcés (ignoré) :', error);
  }

  await setSettings(SEEDED_SETTINGS_KEY, new Date().toISOString());
  return result;
}

/** The counts of a seeding, as the console lines of the sync tell them. */
export function describeSeed(seed: SeedResult): string {
  return `${seed.enfants} enfant(s), ${seed.materiel} matériel(s), ${seed.planning} planning(s), ${seed.ratings} notation(s), ${seed.photos} photo(s)`;
}
