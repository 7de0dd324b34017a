// Sync, as the rest of the interface uses it. The row-state helpers (./rowState) stay internal
// to this folder: the merger imports them directly.
import { lazyPage } from '../app/kit';
export { DEVICE_UUID_SETTINGS_KEY, getDeviceUuid, _resetDeviceUuidCache } from './deviceIdentity';
export {
  SYNC_ID_SEPARATOR,
  decomposerSyncIdCarnet,
  decomposerSyncIdNotation,
  enfantLocalIdDepuisSyncId,
  syncIdDeLEnfant,
  syncIdDeLaNotation,
  syncIdDuCarnet,
  type SyncIdScope,
} from './syncIds';
export { REGLAGES_PARTAGES, estReglagePartage } from './sharedSettings';
export { ratingPayload } from './journalPayloads';
export { PAIRED_AT_LS_KEY, withJournal, _resetPairingActiveCache, type Journal, type SyncOp, type TrackedWrite } from './trackWrite';
export {
  PHOTO_EMBED_MAX_CHARS,
  embedPhotoForSync,
  setPhotoDataUrlReader,
  type PhotoDataUrlReader,
} from './photoEmbed';
export { setPictureArrivalListener, type PictureArrivalListener } from './pictureArrivals';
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
export { parseSyncTime } from './syncTime';
export { adoptRestoredDatabase } from './restoredIdentity';
export {
  concatBytes,
  decodeJournalEntries,
  encodeJournalEntries,
  type DecodedJournal,
  type JournalEntry,
} from './journalCodec';
export {
  cursorsFileName,
  parseCursorsFileName,
  parseJournalFileName,
  sanitizeDeviceId,
  segmentFileName,
  type JournalFileName,
} from './journalNames';
export { decodeCursorsManifest, encodeCursorsManifest, type CursorsManifest } from './cursorsManifest';
export {
  decryptSegment,
  encryptSegment,
  importJournalKey,
  isEncipheredSegment,
  journalKeyId,
  newJournalKeyBase64,
  readSegmentHeader,
  selectSegmentKey,
  type SegmentHeader,
} from './journalCipher';
export {
  clearJournalKey,
  getOrCreateJournalKeyBase64,
  hasJournalKey,
  loadJournalKeyring,
  rotateJournalKey,
  storeJournalKeyBase64,
  type JournalKeyring,
} from './journalKeys';
export { decideConflict, type ConflictDecision, type ConflictInput, type ConflictKind } from './conflictRule';
export {
  COMPTE_RENDU_FIELD_MAP,
  ENFANT_FIELD_MAP,
  MATERIEL_FIELD_MAP,
  PHOTO_MOMENT_FIELD_MAP,
  PROFIL_AM_SYNC_FIELDS,
  RATING_VALUES,
  coerceEnfantField,
  coerceMaterielField,
} from './mergeFields';
export { RepoMergeHandler, type MergeOutcome } from './repoMerge';
export { resolveSyncConflict } from './conflictResolution';
export type { CloudCredentials, CloudFile, CloudProvider } from './cloudProvider';
export {
  SyncEngine,
  type PullOutcome,
  type SyncEngineConfig,
  type SyncProgress,
  type SyncResult,
} from './syncEngine';
export {
  SEEDED_SETTINGS_KEY,
  describeSeed,
  seedExistingRowsForSync,
  setSeedSources,
  type SeedResult,
  type SeedSources,
} from './seeding';
export {
  ENVELOPE_MIN_BYTES,
  decryptWithDeviceKey,
  encryptWithDeviceKey,
  importDeviceKey,
  loadDeviceCryptoKey,
} from './deviceKey';
export {
  deleteCloudCredentials,
  listCloudConnections,
  loadCloudCredentials,
  saveCloudCredentials,
  type CloudConnection,
  type CloudConnectionSummary,
  type StoredConnection,
} from './cloudCredentials';
export { createBackgroundProvider, registerCloudProvider, type BackgroundProviderFactory } from './cloudProviders';
export { LAST_SYNC_AT_KEY, clearEncryptionIncomplete, getLastSyncAt, isEncryptionIncomplete } from './syncStatus';
export {
  REFRESH_MARGIN_MS,
  ReconnectNeededError,
  defaultSyncDeps,
  loadNewestConnection,
  loadSyncEngine,
  readyProvider,
  runSyncIfConnected,
  withoutSync,
  type SyncDeps,
  type SyncProgressListener,
  type SyncRunOutcome,
} from './syncRunner';
export { PAIRED_DESKTOP_UUID_LS_KEY, disconnectCloud, persistCloudConnection, purgeOwnCloudArtifacts } from './cloudConnection';
export { registerCloudBackends } from './cloudBackends';
export {
  DESKTOP_PAIRING_ID_LS_KEY,
  PAIRING_VALIDITY_SECONDS,
  buildPairingPayload,
  createPairingChallenge,
  derivePinKey,
  generatePairingPin,
  getDesktopPairingId,
  pairingLink,
  type PairingChallenge,
  type PairingPayload,
} from './pairing';
export const PwaMobileSection = lazyPage(() => import('./PwaMobileSection'), (m) => m.PwaMobileSection);
export { useSyncStore, type SyncActions, type SyncFailure, type SyncState } from './syncStore';
export const SynchronisationSection = lazyPage(() => import('./SynchronisationSection'), (m) => m.SynchronisationSection);
export { describeSyncConflict, differingFields, type ConflictDetails, type ConflictField } from './conflictDetails';
export { loadCloudSettings, _resetCloudSettings, googleHosts, dropboxHosts, type GoogleHosts, type DropboxHosts } from './cloudSettings';
export {
  OAUTH_ERROR_KEYS,
  OAUTH_LOOPBACK_PORT,
  OAUTH_LOOPBACK_TIMEOUT_SECS,
  oauthErrorMessage,
  openAuthUrlLoopback,
} from './oauthLoopback';
export { base64Url, createCodeChallenge, createCodeVerifier, createOAuthState } from './pkce';
export {
  GOOGLE_DRIVE_SCOPE,
  GOOGLE_FOLDER_MIME_TYPE,
  GOOGLE_SYNC_FOLDER_NAME,
  GoogleDriveProvider,
  buildMultipartBody,
  driveFetch,
  escapeDriveQueryValue,
  type GoogleDriveSettings,
} from './googleDriveProvider';
export { DropboxProvider, dropboxJson, type DropboxSettings } from './dropboxProvider';
