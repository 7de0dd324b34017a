// Where the program's PDF files go: the export folder chosen in the settings (or its default
// under the local data folder) and its sub-folders.
import { getSettings, setSettings } from '../db';
import { exists, join, mkdir, openPath, readDir, resolveDirectory, writeFile } from '../host';
import type { DailyReportData } from './dailyReport';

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

/** A first name as a folder name: accents dropped, anything else than letters and digits as "-". */
export function slugPrenom(prenom: string): string {
  return prenom
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-zA-Z0-9]/g, '-')
    .replace(/-+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
}

/** The child's own folder: named by id first, so two children of the same name never share it. */
export async function childReportFolder(enfantId: number, prenom: string): Promise<string> {
  return join(await getOutputRoot(), `${enfantId}-${slugPrenom(prenom)}`);
}

const REPORT_FILE = /^compte-rendu-jour-\d{4}-\d{2}-\d{2}\.pdf$/;
const CHILD_FOLDER = /^\d+-/;

/**
 * The daily reports lying in the export folder's children's folders (full paths), and whether
 * that folder is the program's own default one or a folder the user chose.
 */
export async function listReportPdfs(): Promise<{ folder: string; isDefault: boolean; reports: string[] }> {
  const folder = await getOutputRoot();
  const isDefault = folder === (await join(await resolveDirectory('appLocalData'), 'exports'));
  if (!(await folderExists(folder))) return { folder, isDefault, reports: [] };
  const reports: string[] = [];
  for (const child of await readDir(folder)) {
    if (!child.isDirectory || !CHILD_FOLDER.test(child.name)) continue;
    const childFolder = await join(folder, child.name);
    for (const file of await readDir(childFolder)) {
      if (file.isFile && REPORT_FILE.test(file.name)) reports.push(await join(childFolder, file.name));
    }
  }
  return { folder, isDefault, reports };
}

export function reportFileName(date: string): string {
  return `compte-rendu-jour-${date}.pdf`;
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

export type DailyReportPdfResult = { kind: 'saved'; filePath: string } | { kind: 'downloaded' };

/** The generator's chunk, loaded the first time a report is written or the fonts registered. */
export function loadDailyReportPdf() {
  return import('./dailyReportPdf');
}

/**
 * Renders the report, writes it into the child's folder and opens it. When the folder cannot be
 * made or written, the PDF goes to the downloads instead, so the report is never lost; a failed
 * rendering reaches the caller with nothing written.
 */
export async function writeDailyReportPdf(data: DailyReportData): Promise<DailyReportPdfResult> {
  const bytes = await (await loadDailyReportPdf()).renderDailyReportPdf(data);
  const name = reportFileName(data.dateIso);
  let filePath: string;
  try {
    const folder = await childReportFolder(data.enfantId, data.enfantPrenom);
    await ensureFolder(folder);
    filePath = await join(folder, name);
    await writeFile(filePath, bytes);
  } catch (error) {
    console.warn("[daily-report-pdf] écriture refusée, repli téléchargement :", error);
    offerPdfDownload(bytes, name);
    return { kind: 'downloaded' };
  }
  // The file is written: a viewer that does not start changes nothing about that.
  await openPath(filePath).catch((error: unknown) => console.warn('[daily-report-pdf] ouverture ignorée :', error));
  return { kind: 'saved', filePath };
}

/** Registers the report's fonts in the background; a failure is only logged. */
export function startReportFontsLoading(): void {
  loadDailyReportPdf()
    .then((m) => m.loadReportFonts())
    .catch((error) => console.warn('[report-fonts] chargement ignoré :', error));
}
