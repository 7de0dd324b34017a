// Sync, as the rest of the interface uses it. The row-state helpers (./rowState) stay internal
// to this folder: the merger imports them directly.
export { DEVICE_UUID_SETTINGS_KEY, getDeviceUuid, _resetDeviceUuidCache } from './deviceIdentity';
export {
  SYNC_ID_SEPARATOR,
  decomposerSyncIdCarnet,
  decomposerSyncIdNotation,
  enfantLocalIdDepuisSyncId,
  syncIdDeLEnfant,
  syncIdDeLaNotation,
  syncIdDuCarnet,
} from './syncIds';
export { REGLAGES_PARTAGES, estReglagePartage } from './sharedSettings';
export { trackWrite, _resetPairingActiveCache, type SyncOp, type TrackedWrite } from './trackWrite';
export {
  PHOTO_EMBED_MAX_CHARS,
  embedPhotoForSync,
  setPhotoDataUrlReader,
  type PhotoDataUrlReader,
} from './photoEmbed';
export {
  countPendingSyncOperations,
  deleteJournalCursors,
  getJournalCursor,
  getSyncConflict,
  insertSyncConflict,
  listJournalCursors,
  listPendingSyncOperations,
  listUnresolvedSyncConflicts,
  markSyncConflictResolved,
  markSyncOperationsSynced,
  purgeSyncedOperations,
  setJournalCursor,
  type JournalCursor,
  type PendingSyncOperation,
  type SyncConflict,
} from './bookkeeping';
export {
  buildBackupZip,
  exportBackupZip,
  restoreBackupZip,
  snapshotDatabase,
  type BackupProgress,
  type ProgressListener,
} from './backup';
export { BackupRefusal, defaultBackupName, type BackupRefusalReason } from './backupArchive';
export { AUTO_BACKUPS_KEPT, pruneAutoBackups, runAutoBackup, type AutoBackupResult } from './autoBackup';
export { BackupProgressLine, backupErrorText } from './BackupProgressLine';
export { SauvegardeSection } from './SauvegardeSection';
