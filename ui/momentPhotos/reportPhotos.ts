// Report copies of the photos of the moment. A photo from the phone is stored as the data URL it
// came in, often several megabytes: handing it to the host to be fitted each time a report is
// written costs up to a second per photo, most of it reading the call's JSON text. So each photo
// is fitted once, when it is stored or arrives by sync, into a file of a few hundred kilobytes,
// "photos/report/<SHA-256 of its text>.jpg", that the report reads. A photo without one (a copy
// not made yet, a restored data folder) still prints: the report then has the host fit it.
import { REPORT_COPIES_FOLDER, dataUrlKey, localDataFolder } from '../photos';
import { exists, invoke, readFile, toBase64 } from '../host';

// The pictures a report can carry (the host decodes JPEG and PNG only).
const REPORT_PICTURE = /^data:image\/(jpeg|png);base64,/;

export function isReportPicture(picture: string): boolean {
  return REPORT_PICTURE.test(picture);
}

/** The report copy's path under the local data folder; null for what no report carries. */
export async function reportCopyPath(picture: string): Promise<string | null> {
  return isReportPicture(picture) ? `${REPORT_COPIES_FOLDER}/${await dataUrlKey(picture)}.jpg` : null;
}

// One copy at a time: a sync may bring dozens of photos of several megabytes at once, and the
// host fits them in turn rather than parsing them all together.
let making: Promise<void> = Promise.resolve();

/** Has the host make the report copy of a photo unless it exists; never fails (a report then fits the photo itself). */
export function makeReportCopy(picture: string): Promise<void> {
  if (!isReportPicture(picture)) return Promise.resolve();
  making = making
    .then(() => invoke('report_photo_copy', { picture }))
    .then(
      () => undefined,
      (error: unknown) => console.warn('[report-photos] copy not made:', error),
    );
  return making;
}

/**
 * The keys (SHA-256 of the photos' texts) among `keys` whose report copy is missing, asked of the
 * host in one call by name alone: no photo crosses the bridge to find out.
 */
export async function missingReportCopies(keys: string[]): Promise<Set<string>> {
  return keys.length === 0 ? new Set() : new Set(await invoke('report_photo_copies_missing', { keys }));
}

/** The report copy of a photo as a JPEG data URL; null when it has none. */
export async function readReportCopy(picture: string): Promise<string | null> {
  const path = await reportCopyPath(picture);
  if (!path) return null;
  const file = `${await localDataFolder()}/${path}`;
  if (!(await exists(file))) return null;
  return `data:image/jpeg;base64,${toBase64(await readFile(file))}`;
}

/** Removes the copies written more than `days` days ago; never fails. */
export async function pruneReportCopies(days: number): Promise<void> {
  try {
    const removed = await invoke('report_photo_copies_prune', { days });
    if (removed > 0) console.info(`[report-photos] old copies removed: ${removed}`);
  } catch (error) {
    console.warn('[report-photos] old copies not removed:', error);
  }
}
