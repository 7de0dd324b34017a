// A child's daily reports as the child page lists them, each with a button that opens its PDF or
// the mark that the file is no longer where it was written.
import { FileText, Inbox } from 'lucide-react';
import { useTranslation } from '../app/i18n';
import { Button, useAction, useLoad, useWindowedList } from '../app/kit';
import { join, openPath, readDir } from '../host';
import { parseIsoDate } from '../app/dates';
import { listComptesRendusJour } from './compteRenduJour';
import { childReportFolder, reportFileName } from './compteRenduDossier';

export interface HistoryEntry {
  kind: 'jour';
  id: string;
  sortKey: string;
  date: string;
  filePath: string;
  fileExists: boolean;
}

const DATE_ONLY = /^\d{4}-\d{2}-\d{2}$/;

/** Folder and name of a path, split at its last separator. */
function splitPath(path: string): [string, string] | null {
  const at = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return at > 0 ? [path.slice(0, at), path.slice(at + 1)] : null;
}

/**
 * True for an existing regular file whose name ends in ".pdf". A stored path comes from the
 * database (or a peer): anything else there is never handed to the system's opener.
 */
export async function isPdfFile(path: string): Promise<boolean> {
  if (!path.toLowerCase().endsWith('.pdf')) return false;
  const parts = splitPath(path);
  if (!parts) return false;
  try {
    const entries = await readDir(parts[0]);
    return entries.some((e) => e.name === parts[1] && e.isFile && !e.isSymlink);
  } catch {
    return false;
  }
}

/** The history rows of the child, newest first, with the existence of each file checked. */
export async function loadHistory(enfantId: number, prenom: string): Promise<HistoryEntry[]> {
  const reports = await listComptesRendusJour(enfantId);
  if (reports.length === 0) return [];
  const entry = (date: string, filePath: string, fileExists: boolean): HistoryEntry => ({
    kind: 'jour',
    id: `jour-${date}`,
    sortKey: date,
    date,
    filePath,
    fileExists,
  });
  let entries: HistoryEntry[];
  try {
    const folder = await childReportFolder(enfantId, prenom);
    entries = await Promise.all(
      reports.map(async (r) => {
        // A report saved before paths were kept is looked for where it is written by convention;
        // a stored date that is not a plain date names no file there.
        const path = r.filePath ?? (DATE_ONLY.test(r.date) ? await join(folder, reportFileName(r.date)) : '');
        return entry(r.date, path, path !== '' && (await isPdfFile(path)));
      }),
    );
  } catch (error) {
    console.warn('[ReportsHistoryTab] locating the report files failed:', error);
    entries = reports.map((r) => entry(r.date, r.filePath ?? '', false));
  }
  return entries.sort((a, b) => (a.sortKey < b.sortKey ? 1 : a.sortKey > b.sortKey ? -1 : 0));
}

/** "vendredi 1 mai", in French whatever the interface language; an unreadable date as stored. */
export function dateHistorique(date: string): string {
  const day = parseIsoDate(date);
  if (!day) return date;
  return new Intl.DateTimeFormat('fr-FR', { weekday: 'long', day: 'numeric', month: 'long' }).format(day);
}

export function ReportsHistoryTab({ enfantId, prenom }: { enfantId: number; prenom: string }) {
  const { t } = useTranslation();
  // A failed listing is told, and shows no report rather than another child's.
  const history = useLoad(() => loadHistory(enfantId, prenom), [enfantId, prenom], { tag: 'ReportsHistoryTab list', errorKey: 'enfants.rapports.list_erreur' });
  const entries = history.loading ? null : history.failed ? [] : (history.value ?? []);

  const [openReport] = useAction({ tag: 'ReportsHistoryTab open', errorKey: 'enfants.rapports.open_erreur' }, async (filePath: string) => {
    if (!(await isPdfFile(filePath))) throw new Error(`not a PDF file: ${filePath}`);
    await openPath(filePath);
  });

  // A file that cannot be opened is marked as gone, so the row stops offering it.
  async function open(entry: HistoryEntry) {
    if ((await openReport(entry.filePath)).ok) return;
    history.setValue((list) => list?.map((e) => (e.id === entry.id ? { ...e, fileExists: false } : e)));
  }

  // Years of reports: only the rows near the screen are drawn.
  const rows = useWindowedList<HTMLUListElement>({ count: entries?.length ?? 0 });

  if (entries === null) return <p className="text-muted-foreground">{t('enfants.rapports.chargement')}</p>;
  if (entries.length === 0) {
    return (
      <p className="flex items-center gap-2 text-muted-foreground">
        <Inbox aria-hidden="true" className="size-5" />
        {t('enfants.rapports.aucun')}
      </p>
    );
  }
  return (
    <ul ref={rows.ref} style={rows.style} className="flex flex-col divide-y">
      {entries.slice(rows.start, rows.end).map((entry, i) => (
        <li key={entry.id} {...rows.itemProps(rows.start + i)} className="flex items-center gap-3 py-3" data-testid="rapport-ligne">
          <FileText aria-hidden="true" className="size-5 shrink-0 text-primary" />
          <div className="flex min-w-0 flex-1 flex-col">
            <span className="font-medium">{`${t('enfants.rapports.carnet_jour')} · ${dateHistorique(entry.date)}`}</span>
            <span className="text-sm text-muted-foreground">{t('enfants.rapports.carnet_jour_hint')}</span>
          </div>
          {entry.fileExists ? (
            <Button size="sm" variant="secondary" onClick={() => void open(entry)}>
              {t('enfants.rapports.ouvrir')}
            </Button>
          ) : (
            <span className="text-sm text-muted-foreground italic" title={t('enfants.rapports.fichier_purge_title')}>
              {t('enfants.rapports.fichier_purge')}
            </span>
          )}
        </li>
      ))}
    </ul>
  );
}
