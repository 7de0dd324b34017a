// Sync, as the rest of the interface uses it. It holds the change journal (./journal), the cloud
// storages and their sign-in (./cloud), and the companion's pairing (./pairing). The row-state
// helpers (./journal/rowState) stay internal to this folder: the merger imports them directly.
import { lazyPage } from '../app/kit';
export { DEVICE_UUID_SETTINGS_KEY, getDeviceUuid, _resetDeviceUuidCache } from './journal/deviceIdentity';
export {
  SYNC_ID_SEPARATOR,
  decomposerSyncIdCarnet,
  decomposerSyncIdNotation,
  enfantLocalIdDepuisSyncId,
  syncIdDeLEnfant,
  syncIdDeLaNotation,
  syncIdDuCarnet,
  type SyncIdScope,
} from './journal/syncIds';
export { REGLAGES_PARTAGES, estReglagePartage } from './journal/sharedSettings';
export { ratingPayload } from './journal/journalPayloads';
export { PAIRED_AT_LS_KEY, withJournal, _resetPairingActiveCache, type Journal, type SyncOp, type TrackedWrite } from './journal/trackWrite';
export {
  PHOTO_EMBED_MAX_CHARS,
  embedPhotoForSync,
  setPhotoDataUrlReader,
  type PhotoDataUrlReader,
} from './journal/photoEmbed';
export { setPictureArrivalListener, type PictureArrivalListener } from './journal/pictureArrivals';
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
} from './journal/bookkeeping';
export { parseSyncTime } from './journal/syncTime';
export { adoptRestoredDatabase, forgetIdentityForRestore, keepIdentityForRestore } from './journal/restoredIdentity';
export {
  concatBytes,
  decodeJournalEntries,
  encodeJournalEntries,
  type DecodedJournal,
  type JournalEntry,
} from './journal/journalCodec';
export {
  cursorsFileName,
  parseCursorsFileName,
  parseJournalFileName,
  sanitizeDeviceId,
  segmentFileName,
  type JournalFileName,
} from './journal/journalNames';
export { decodeCursorsManifest, encodeCursorsManifest, type CursorsManifest } from './journal/cursorsManifest';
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
} from './journal/journalCipher';
export {
  clearJournalKey,
  getOrCreateJournalKeyBase64,
  hasJournalKey,
  loadJournalKeyring,
  rotateJournalKey,
  storeJournalKeyBase64,
  type JournalKeyring,
} from './journal/journalKeys';
export { decideConflict, type ConflictDecision, type ConflictInput, type ConflictKind } from './journal/conflictRule';
export {
  COMPTE_RENDU_FIELD_MAP,
  ENFANT_FIELD_MAP,
  MATERIEL_FIELD_MAP,
  PHOTO_MOMENT_FIELD_MAP,
  PROFIL_AM_SYNC_FIELDS,
  RATING_VALUES,
  coerceEnfantField,
  coerceMaterielField,
} from './journal/mergeFields';
export { RepoMergeHandler, type MergeOutcome } from './journal/repoMerge';
export { resolveSyncConflict } from './journal/conflictResolution';
export type { CloudCredentials, CloudFile, CloudProvider } from './cloud/cloudProvider';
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
} from './journal/seeding';
export {
  ENVELOPE_MIN_BYTES,
  decryptWithDeviceKey,
  encryptWithDeviceKey,
  importDeviceKey,
  loadDeviceCryptoKey,
} from './cloud/deviceKey';
export {
  deleteCloudCredentials,
  listCloudConnections,
  loadCloudCredentials,
  saveCloudCredentials,
  type CloudConnection,
  type CloudConnectionSummary,
  type StoredConnection,
} from './cloud/cloudCredentials';
export { createBackgroundProvider, registerCloudProvider, type BackgroundProviderFactory } from './cloud/cloudProviders';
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
export { registerCloudBackends } from './cloud/cloudBackends';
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
} from './pairing/pairing';
export const PwaMobileSection = lazyPage(() => import('./pairing/PwaMobileSection'), (m) => m.PwaMobileSection);
export { useSyncStore, type SyncActions, type SyncFailure, type SyncState } from './syncStore';
export const SynchronisationSection = lazyPage(() => import('./SynchronisationSection'), (m) => m.SynchronisationSection);
export { describeSyncConflict, differingFields, type ConflictDetails, type ConflictField } from './journal/conflictDetails';
export { loadCloudSettings, _resetCloudSettings, googleHosts, dropboxHosts, type GoogleHosts, type DropboxHosts } from './cloud/cloudSettings';
export {
  OAUTH_ERROR_KEYS,
  OAUTH_LOOPBACK_TIMEOUT_SECS,
  oauthErrorMessage,
  openAuthUrlLoopback,
} from './cloud/oauthLoopback';
export { base64Url, createCodeChallenge, createCodeVerifier, createOAuthState } from './cloud/pkce';
export {
  GOOGLE_DRIVE_SCOPE,
  GOOGLE_FOLDER_MIME_TYPE,
  GOOGLE_SYNC_FOLDER_NAME,
  GoogleDriveProvider,
  buildMultipartBody,
  driveFetch,
  escapeDriveQueryValue,
  type GoogleDriveSettings,
} from './cloud/googleDriveProvider';
export { DropboxProvider, dropboxJson, type DropboxSettings } from './cloud/dropboxProvider';
