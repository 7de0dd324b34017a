// Photo storage: the pictures of children and materials, as JPEG files in the "photos" folder of
// the local app-data folder. A record holds "photos/<uuid>.jpg" or, for a picture that came
// from the companion application, a data URL. A stored path may come from a peer or a restored
// archive, so it is never used as a path as it stands: anything that is not exactly a file name
// this module makes counts as no photo.
//
// Every stored picture has a thumbnail of about 240 pixels, "photos/thumbs/<key>.jpg", that lists
// and cards show: the key is the photo's uuid, or the SHA-256 of a data URL's text. The host makes
// it at import, when a picture arrives by sync, and for every photo that lacks one at start; its
// name is always derived from a checked picture, never read from a record.
import { assetUrl, exists, invoke, mkdir, readFile, remove, resolveDirectory, toBase64, writeFile } from '../host';

export const PHOTOS_FOLDER = 'photos';
export const PHOTO_MAX_SIDE = 800;
export const PHOTO_JPEG_QUALITY = 0.85;
export const THUMBNAILS_FOLDER = 'photos/thumbs';
/** The report copies of the photos of the moment, "photos/report/<SHA-256 of the data URL>.jpg". */
export const REPORT_COPIES_FOLDER = 'photos/report';

const STORED_PHOTO = /^photos\/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.jpg$/;
const DATA_URL = /^data:([^;]+);base64,([\s\S]+)$/;
// The picture types a data URL may carry to be shown or sent; anything else (SVG with scripts,
// HTML) is treated as no picture.
const SHOWABLE_TYPES = new Set(['image/jpeg', 'image/png', 'image/webp']);

export interface ParsedDataUrl {
  mime: string;
  base64: string;
}

export function isDataUrl(path: string): boolean {
  return path.startsWith('data:');
}

/** The media type and Base64 data of a Base64 data URL; null for anything else. */
export function parseDataUrl(text: string): ParsedDataUrl | null {
  const match = DATA_URL.exec(text);
  return match ? { mime: match[1], base64: match[2] } : null;
}

/** True for "photos/<lower-case uuid>.jpg", the only form of a picture file this module makes. */
export function isStoredPhotoPath(path: string): boolean {
  return STORED_PHOTO.test(path);
}

export function isShowableDataUrl(text: string): boolean {
  const parsed = parseDataUrl(text);
  return parsed !== null && SHOWABLE_TYPES.has(parsed.mime.toLowerCase());
}

// The local data folder, asked of the host once per page: a list of 300 cards builds its 300
// addresses from it without a call per picture. A failed answer is asked again next time.
let localFolder: Promise<string> | null = null;
let knownLocalFolder: string | null = null;

export function localDataFolder(): Promise<string> {
  localFolder ??= resolveDirectory('appLocalData').then(
    (folder) => (knownLocalFolder = folder.replace(/\/+$/, '')),
    (error: unknown) => {
      localFolder = null;
      throw error;
    },
  );
  return localFolder;
}

/** The local data folder when it has been resolved already, else null. */
export function resolvedLocalDataFolder(): string | null {
  return knownLocalFolder;
}

// Stored paths passed the check above, so they join by plain concatenation.
async function localPath(storedPath: string): Promise<string> {
  return `${await localDataFolder()}/${storedPath}`;
}

/** The display address of a checked stored path (a photo or a thumbnail) under `folder`. */
export function storedPictureAddress(folder: string, storedPath: string): string {
  return assetUrl(`${folder}/${storedPath}`);
}

const UUID_OF_STORED = /^photos\/([0-9a-f-]{36})\.jpg$/;
const digests = new Map<string, Promise<string>>();
const DIGESTS_KEPT = 500;

/** The name a picture data URL's derived files (thumbnail, report copy) take: the SHA-256 of its text. */
export async function dataUrlKey(text: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

/** The thumbnail of a stored photo, "photos/thumbs/<uuid>.jpg"; null for anything else. */
export function storedThumbnailPath(path: string | null): string | null {
  const uuid = path ? UUID_OF_STORED.exec(path) : null;
  return uuid && isStoredPhotoPath(path!) ? `${THUMBNAILS_FOLDER}/${uuid[1]}.jpg` : null;
}

/**
 * The thumbnail of a picture data URL, "photos/thumbs/<SHA-256 of its text>.jpg"; null for a
 * data URL that is no picture to show.
 */
export async function dataUrlThumbnailPath(path: string): Promise<string | null> {
  if (!isShowableDataUrl(path)) return null;
  let digest = digests.get(path);
  if (!digest) {
    if (digests.size >= DIGESTS_KEPT) digests.clear();
    digest = dataUrlKey(path);
    digests.set(path, digest);
  }
  return `${THUMBNAILS_FOLDER}/${await digest}.jpg`;
}

/** Has the host make a picture's thumbnail when it has none; never fails (lists then show the picture). */
export async function makeThumbnail(path: string | null): Promise<void> {
  if (!path || !(isStoredPhotoPath(path) || isShowableDataUrl(path))) return;
  try {
    await invoke('photo_thumbnail', { picture: path });
  } catch (error) {
    console.warn('[photo-storage] thumbnail not made:', error);
  }
}

/**
 * Makes, in the background, the thumbnails that stored photos lack: the first start after an
 * upgrade, or after a restored archive (which holds none). Never fails.
 */
export async function makeMissingThumbnails(): Promise<void> {
  try {
    const { made, failed } = await invoke('photo_thumbnails_missing', {});
    if (made > 0 || failed > 0) console.info(`[photo-storage] thumbnails made: ${made}, failed: ${failed}`);
  } catch (error) {
    console.warn('[photo-storage] thumbnails pass failed:', error);
  }
}

/** The size a picture of w × h pixels is stored at: fitted into 800 × 800, never enlarged. */
export function fitWithin(width: number, height: number, max = PHOTO_MAX_SIDE): { width: number; height: number } {
  if (width <= max && height <= max) return { width, height };
  // Scaled as max × side / longer side: a quotient of integers, so a true half stays a half
  // for Math.round to take up.
  const scaled = (side: number, longer: number) => Math.max(1, Math.round((side * max) / longer));
  return width >= height
    ? { width: max, height: scaled(height, width) }
    : { width: scaled(width, height), height: max };
}

function encodeJpeg(canvas: HTMLCanvasElement, quality: number): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
}

/** Stores a picture (fitted into 800 × 800, JPEG 0.85) under a new name; answers its stored path. */
export async function importPhoto(file: Blob): Promise<string> {
  const folder = await localPath(PHOTOS_FOLDER);
  if (!(await exists(folder))) await mkdir(folder, { recursive: true });

  const bitmap = await createImageBitmap(file);
  let jpeg: Blob | null;
  try {
    const { width, height } = fitWithin(bitmap.width, bitmap.height);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('canvas 2d context unavailable');
    // JPEG has no transparency: transparent pixels would turn black, so they sit on white.
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, width, height);
    context.imageSmoothingQuality = 'high';
    context.drawImage(bitmap, 0, 0, width, height);
    jpeg = await encodeJpeg(canvas, PHOTO_JPEG_QUALITY);
  } finally {
    bitmap.close();
  }
  if (!jpeg) throw new Error('toBlob returned null');

  const name = `${crypto.randomUUID()}.jpg`;
  await writeFile(`${folder}/${name}`, new Uint8Array(await jpeg.arrayBuffer()));
  const stored = `${PHOTOS_FOLDER}/${name}`;
  // Made beside the dialog's next step, not waited for: the photo is stored, and a list that asks
  // for the thumbnail before it is there shows the photo itself meanwhile.
  void makeThumbnail(stored);
  return stored;
}

/** The address an image shows a stored picture from; null when there is no picture to show. */
export async function resolvePhotoSrc(path: string | null): Promise<string | null> {
  if (!path) return null;
  if (isDataUrl(path)) return isShowableDataUrl(path) ? path : null;
  if (!isStoredPhotoPath(path)) return null;
  return storedPictureAddress(await localDataFolder(), path);
}

/** A stored picture as a JPEG data URL (for the sync journal); null when there is none to read. */
export async function photoPathToDataUrl(path: string | null): Promise<string | null> {
  if (!path) return path;
  if (isDataUrl(path)) return isShowableDataUrl(path) ? path : null;
  if (!isStoredPhotoPath(path)) return null;
  try {
    const file = await localPath(path);
    if (!(await exists(file))) return null;
    return `data:image/jpeg;base64,${toBase64(await readFile(file))}`;
  } catch (error) {
    console.warn('[photo-storage] photoPathToDataUrl failed (photo left out):', error);
    return null;
  }
}

/**
 * Removes a stored picture's file and its thumbnail; never fails. A data URL's thumbnail is left:
 * another record may hold the same picture, and the file is a few kilobytes.
 */
export async function deletePhoto(path: string | null): Promise<void> {
  if (!path || !isStoredPhotoPath(path)) return;
  try {
    for (const stored of [path, storedThumbnailPath(path)!]) {
      const file = await localPath(stored);
      if (await exists(file)) await remove(file);
    }
  } catch (error) {
    console.warn('[photo-storage] delete failed:', error);
  }
}

/**
 * Removes every file made from the pictures of an erased record: a stored picture with its
 * thumbnail, and for a data URL its thumbnail and report copy. Never fails; a file another record
 * still needs is made again when next shown.
 */
export async function deletePictureFiles(paths: readonly (string | null)[]): Promise<void> {
  for (const path of paths) {
    if (!path) continue;
    if (isStoredPhotoPath(path)) {
      await deletePhoto(path);
      continue;
    }
    if (!isDataUrl(path)) continue;
    try {
      const key = await dataUrlKey(path);
      for (const made of [`${THUMBNAILS_FOLDER}/${key}.jpg`, `${REPORT_COPIES_FOLDER}/${key}.jpg`]) {
        const file = await localPath(made);
        if (await exists(file)) await remove(file);
      }
    } catch (error) {
      console.warn('[photo-storage] delete failed:', error);
    }
  }
}
