// What an erasure leaves on this computer: the report PDFs in the export folder and the daily
// copies of the database, which still hold the erased records. The user is told where they are
// and may remove them too: the daily copies (the program's own), and the report PDFs only when
// they lie in the program's default export folder, never in a folder she chose herself.
import { remove } from '../../host';
import { listAutoBackups } from '../../backup';
import { listReportPdfs } from '../../reports';

export interface Leftovers {
  reports: { folder: string; isDefault: boolean; files: string[] };
  copies: { folder: string; files: string[] };
}

export interface LeftoverRemoval {
  reports: boolean;
  copies: boolean;
}

export async function findLeftovers(): Promise<Leftovers> {
  const [reports, copies] = await Promise.all([listReportPdfs(), listAutoBackups()]);
  return {
    reports: { folder: reports.folder, isDefault: reports.isDefault, files: reports.reports },
    copies: { folder: copies.folder, files: copies.copies },
  };
}

/** Removes the leftovers asked for; report PDFs only from the program's default export folder. */
export async function removeLeftovers(found: Leftovers, removal: LeftoverRemoval): Promise<void> {
  const files = [
    ...(removal.copies ? found.copies.files : []),
    ...(removal.reports && found.reports.isDefault ? found.reports.files : []),
  ];
  for (const file of files) await remove(file);
}
