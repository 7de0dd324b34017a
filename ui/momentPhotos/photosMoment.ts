// Photos of the moment: pictures taken during the day on the companion application, attached to
// one child, one date and optionally one slot, and arriving here through sync. The daily report
// carries those marked for it. Changes and deletions are journaled; the retention purge is not
// (each device purges its own copies).
import { trimmedOrNull } from '../app';
import { getDb, unjournaled, withSyncedWrites, type EntrySource, type Transaction } from '../db';
import { addDays, toIsoDate } from '../app/dates';
import { syncIdDeLEnfant } from '../sync';
import { isReportPicture, makeReportCopy, missingReportCopies, pruneReportCopies } from './reportPhotos';

export interface PhotoMoment {
  id: number;
  enfantId: number;
  date: string;
  plageId: number | null;
  activiteId: string | null;
  photoPath: string;
  legende: string | null;
  inclureCompteRendu: boolean;
  createdAt: string;
  updatedAt: string | null;
}

export interface PhotoMomentInput {
  enfantId: number;
  date: string;
  plageId: number | null;
  activiteId: string | null;
  photoPath: string;
  legende?: string | null;
}

export interface PhotoRapport {
  dataUrl: string;
  legende: string | null;
}

export const MAX_PHOTOS_PAR_PLAGE = 2;
export const RETENTION_PHOTOS_JOURS = 30;

const TAG = '[photos-moment.repo]';

export class TropDePhotosError extends Error {
  readonly max: number;
  constructor(max: number = MAX_PHOTOS_PAR_PLAGE) {
    super(`${TAG} ${max} photos maximum pour cette activité`);
    this.name = 'TropDePhotosError';
    this.max = max;
  }
}

const DATE_PATTERN = /^\d{4}-\d{2}-\d{2}$/;

function checkDate(date: string): void {
  if (!DATE_PATTERN.test(date)) throw new Error(`${TAG} date format invalide : ${date}`);
}

const COLUMNS = 'id, enfant_id, date, plage_id, activite_id, photo_path, legende, inclure_compte_rendu, created_at, updated_at';

type Row = Record<string, unknown>;

function rowToPhoto(row: Row): PhotoMoment {
  return {
    id: row.id as number,
    enfantId: row.enfant_id as number,
    date: row.date as string,
    plageId: (row.plage_id ?? null) as number | null,
    activiteId: (row.activite_id ?? null) as string | null,
    photoPath: row.photo_path as string,
    legende: (row.legende ?? null) as string | null,
    inclureCompteRendu: row.inclure_compte_rendu === 1,
    createdAt: row.created_at as string,
    updatedAt: (row.updated_at ?? null) as string | null,
  };
}

async function readPhoto(tx: Transaction, id: number): Promise<PhotoMoment | null> {
  const rows = await tx.select<Row>(`SELECT ${COLUMNS} FROM photos_moment WHERE id = $1`, [id]);
  return rows.length > 0 ? rowToPhoto(rows[0]) : null;
}

/** The entry of the photo written, read back once stored (`id`, or the id the insert gave it). */
function photoEntry(tx: Transaction, id: number | null, op: 'insert' | 'update'): EntrySource {
  return async (deviceUuid, { lastInsertId }) => {
    const photo = await readPhoto(tx, id ?? lastInsertId);
    return photo && {
    tableName: 'photos_moment',
    rowId: photo.id,
    op,
    payload: {
      enfant_sync_id: await syncIdDeLEnfant(photo.enfantId, { tx, deviceUuid }),
      date: photo.date,
      plage_id: photo.plageId,
      activite_id: photo.activiteId,
      photo_path: photo.photoPath,
      legende: photo.legende,
      inclure_compte_rendu: photo.inclureCompteRendu ? 1 : 0,
      created_at: photo.createdAt,
    },
    rowUpdatedAt: photo.updatedAt ?? photo.createdAt,
  };
  };
}

async function listPourEnfantEtJour(enfantId: number, date: string): Promise<PhotoMoment[]> {
  checkDate(date);
  const rows = await (await getDb()).select<Row>(
    `SELECT ${COLUMNS} FROM photos_moment WHERE enfant_id = $1 AND date = $2 ORDER BY id ASC`,
    [enfantId, date],
  );
  return rows.map(rowToPhoto);
}

async function listPourJour(date: string): Promise<PhotoMoment[]> {
  checkDate(date);
  const rows = await (await getDb()).select<Row>(
    `SELECT ${COLUMNS} FROM photos_moment WHERE date = $1 ORDER BY enfant_id ASC, id ASC`,
    [date],
  );
  return rows.map(rowToPhoto);
}

async function ajouterPhoto(input: PhotoMomentInput): Promise<PhotoMoment> {
  checkDate(input.date);
  if (input.photoPath.trim() === '') throw new Error(`${TAG} photo vide`);
  const photo = await withSyncedWrites(async (tx, writes) => {
    // IS, not =: the photos outside any slot (NULL) count as one slot of their own.
    const [{ n }] = await tx.select<{ n: number }>(
      'SELECT count(*) AS n FROM photos_moment WHERE enfant_id = $1 AND date = $2 AND plage_id IS $3',
      [input.enfantId, input.date, input.plageId],
    );
    if (n >= MAX_PHOTOS_PAR_PLAGE) throw new TropDePhotosError();
    const row = {
      enfant_id: input.enfantId, date: input.date, plage_id: input.plageId, activite_id: input.activiteId, photo_path: input.photoPath,
      legende: input.legende ?? null, inclure_compte_rendu: 1, created_at: new Date().toISOString(), updated_at: null,
    };
    const { lastInsertId } = await writes.insert('photos_moment', row, photoEntry(tx, null, 'insert'));
    const photo = await readPhoto(tx, lastInsertId);
    if (!photo) throw new Error(`${TAG} photo introuvable après insertion`);
    return photo;
  });
  // Not waited for: the photo is stored, and a report written before its copy is there fits it itself.
  void makeReportCopy(photo.photoPath);
  return photo;
}

async function updateAndJournal(id: number, column: 'legende' | 'inclure_compte_rendu', value: unknown): Promise<void> {
  await withSyncedWrites(async (tx, writes) => {
    await writes.update('photos_moment', { [column]: value, updated_at: new Date().toISOString() }, { id }, photoEntry(tx, id, 'update'));
  });
}

async function setLegende(id: number, legende: string | null): Promise<void> {
  await updateAndJournal(id, 'legende', trimmedOrNull(legende));
}

async function setInclusion(id: number, inclure: boolean): Promise<void> {
  await updateAndJournal(id, 'inclure_compte_rendu', inclure ? 1 : 0);
}

async function supprimer(id: number): Promise<void> {
  await withSyncedWrites(async (_tx, writes) => {
    await writes.delete('photos_moment', { id }, { tableName: 'photos_moment', rowId: id, op: 'delete', payload: {} });
  });
}

async function purgePhotosAvant(date: string): Promise<number> {
  checkDate(date);
  const db = await getDb();
  const [{ n }] = await db.select<{ n: number }>('SELECT count(*) AS n FROM photos_moment WHERE date < $1', [date]);
  // Each device keeps its own window of photos: their going out of it is not a deletion.
  if (n > 0) await unjournaled(db, 'photos past the retention window leave this computer only').execute('DELETE FROM photos_moment WHERE date < $1', [date]);
  return n;
}

/** Keeps the photos of the last 30 days: one dated exactly 30 days ago stays. */
async function purgeRetention(now: Date = new Date()): Promise<number> {
  return purgePhotosAvant(toIsoDate(addDays(now, -RETENTION_PHOTOS_JOURS)));
}

export const photosMomentRepo = {
  listPourEnfantEtJour,
  listPourJour,
  ajouterPhoto,
  setLegende,
  setInclusion,
  supprimer,
  purgePhotosAvant,
  purgeRetention,
};

// A picture the report can carry is JPEG or PNG as Base64, whatever its size: the report prints
// it fitted. Any other text in the column (a file path, another image type) stays out of the PDF.

/** The photos marked for the report that it can carry, in the order given. */
export function photosForReport(photos: readonly PhotoMoment[]): PhotoRapport[] {
  return photos
    .filter((p) => p.inclureCompteRendu && isReportPicture(p.photoPath))
    .map((p) => ({ dataUrl: p.photoPath, legende: p.legende }));
}

/**
 * Makes the report copies that today's and yesterday's photos lack (stored before copies existed,
 * or put back by a restore, which holds none), and removes the copies of photos past retention.
 * Reports are written for the day the today screen shows: yesterday's on a screen left open past
 * midnight. Only the photos' keys are read to find what is missing, since each photo may weigh
 * megabytes; a photo itself is read only to make its copy. Never fails.
 */
export async function makeMissingReportCopies(now: Date = new Date()): Promise<void> {
  await pruneReportCopies(RETENTION_PHOTOS_JOURS + 1);
  try {
    const db = await getDb();
    // The pictures a report carries, as isReportPicture tells them (GLOB, unlike LIKE, minds the case).
    const photos = await db.select<{ id: number; cle: string }>(
      `SELECT id, sha256(photo_path) AS cle FROM photos_moment
       WHERE date >= $1 AND (photo_path GLOB 'data:image/jpeg;base64,*' OR photo_path GLOB 'data:image/png;base64,*')
       ORDER BY id ASC`,
      [toIsoDate(addDays(now, -1))],
    );
    const missing = await missingReportCopies(photos.map((p) => p.cle));
    // One photo read at a time.
    for (const { id } of photos.filter((p) => missing.has(p.cle))) {
      const rows = await db.select<{ photo_path: string }>('SELECT photo_path FROM photos_moment WHERE id = $1', [id]);
      if (typeof rows[0]?.photo_path === 'string') await makeReportCopy(rows[0].photo_path);
    }
  } catch (error) {
    console.warn(`${TAG} missing report copies not made:`, error);
  }
}

let catchUpStarted = false;

/**
 * Starts the report copies' catch-up once per run, after the next frame: the today screen calls it
 * once it has its day, so the database's one connection serves the screen's reads first.
 */
export function startReportCopiesCatchUp(): void {
  if (catchUpStarted) return;
  catchUpStarted = true;
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    void makeMissingReportCopies();
  };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(start, 0));
  // A window that is not shown draws no frame; the catch-up runs all the same.
  setTimeout(start, 1000);
}

/** Starts the retention purge without waiting; a failure is only logged. */
export function startPhotoRetentionPurge(): void {
  purgeRetention().catch((error) => console.warn(`${TAG} retention purge failed (ignored):`, error));
}
