// The backup, as the rest of the interface uses it. A backup is the database and the photos in
// one archive; it knows of sync only the device identity a restore must keep.
import { lazyPage } from '../app/kit';
export { exportBackupZip, restoreBackupZip, writeBackupZip, type BackupProgress } from './backup';
export { BackupRefusal } from './backupArchive';
export { listAutoBackups, runAutoBackup } from './autoBackup';
export { BackupProgressLine } from './BackupProgressLine';
export const SauvegardeSection = lazyPage(() => import('./SauvegardeSection'), (m) => m.SauvegardeSection);
