// The backup, as the rest of the interface uses it. A backup is the database and the photos in
// one archive; it knows of sync only the device identity a restore must keep.
import { lazyPage } from '../app/kit';
export {
  exportBackupZip,
  restoreBackupZip,
  snapshotDatabase,
  type BackupProgress,
  type ProgressListener,
} from './backup';
export { BackupRefusal, defaultBackupName, type BackupRefusalReason } from './backupArchive';
export { AUTO_BACKUPS_KEPT, listAutoBackups, pruneAutoBackups, runAutoBackup, type AutoBackupResult } from './autoBackup';
export { BackupProgressLine, backupErrorText } from './BackupProgressLine';
export const SauvegardeSection = lazyPage(() => import('./SauvegardeSection'), (m) => m.SauvegardeSection);
