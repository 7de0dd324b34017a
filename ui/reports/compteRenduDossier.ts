// Where the daily reports go: each child's folder inside the export folder, and the written PDF.
import { join, openPath, readDir, resolveDirectory, writeFile } from '../host';
import { ensureFolder, folderExists, getOutputRoot, offerPdfDownload } from '../exportFolder';
import type { DailyReportData } from './compteRenduContenu';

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

export type DailyReportPdfResult = { kind: 'saved'; filePath: string } | { kind: 'downloaded' };

/** The generator's chunk, loaded the first time a report is written or the fonts registered. */
export function loadDailyReportPdf() {
  return import('./compteRenduPdf');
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
    console.warn('[daily-report-pdf] write refused, falling back to a download:', error);
    offerPdfDownload(bytes, name);
    return { kind: 'downloaded' };
  }
  // The file is written: a viewer that does not start changes nothing about that.
  await openPath(filePath).catch((error: unknown) => console.warn('[daily-report-pdf] opening failed (ignored):', error));
  return { kind: 'saved', filePath };
}

/** Registers the report's fonts in the background; a failure is only logged. */
export function startReportFontsLoading(): void {
  loadDailyReportPdf()
    .then((m) => m.loadReportFonts())
    .catch((error) => console.warn('[report-fonts] loading failed (ignored):', error));
}
