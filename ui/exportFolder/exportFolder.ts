// Where the program's PDF files go: the export folder chosen in the settings (or its default
// under the local data folder), the plannings' folder inside it, and the download when no folder
// can be written.
import { getSettings, setSettings } from '../db';
import { exists, join, mkdir, resolveDirectory } from '../host';

export const CLE_DOSSIER_EXPORT = 'output.root_directory';

/** The export folder; the first read stores the default so that every screen agrees on it. */
export async function getOutputRoot(): Promise<string> {
  const stored = await getSettings(CLE_DOSSIER_EXPORT);
  // Kept exactly as stored: a folder name may really end with a space.
  if (stored && stored.trim() !== '') return stored;
  const root = await join(await resolveDirectory('appLocalData'), 'exports');
  await setSettings(CLE_DOSSIER_EXPORT, root);
  return root;
}

/** The folder of the printed plannings. */
export async function planningsFolder(): Promise<string> {
  return join(await getOutputRoot(), 'plannings');
}

/** Creates the folder and its missing parents; failures reach the caller. */
export async function ensureFolder(path: string): Promise<void> {
  if (!(await exists(path))) await mkdir(path, { recursive: true });
}

/** True when the path exists; a blank path or a failed check answers false. */
export async function folderExists(path: string): Promise<boolean> {
  if (path.trim() === '') return false;
  try {
    return await exists(path);
  } catch {
    return false;
  }
}

export async function setOutputRoot(path: string): Promise<void> {
  await setSettings(CLE_DOSSIER_EXPORT, path);
}

/** Hands the bytes to the browser view as a download; the view stores it in the downloads folder. */
export function offerPdfDownload(bytes: Uint8Array, name: string): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'application/pdf' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The view reads the address after the click returns: released a little later.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
