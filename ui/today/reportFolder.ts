// Where the program's PDF files go: the export folder chosen in the settings (or its default
// under the local data folder) and its sub-folders.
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
