// Sync's second face: the journal's codec, cipher and names, the merger, the engine and the
// providers, and the resets of the cached identity, for tests, the test support and the benchmarks
// that drive sync from outside. The program never imports it (a dependency rule says so); it uses
// ./index.ts.
export { DEVICE_UUID_SETTINGS_KEY, getDeviceUuid, _resetDeviceUuidCache } from './journal/deviceIdentity';
export { enfantLocalIdDepuisSyncId } from './journal/syncIds';
export { _resetPairingActiveCache } from './journal/trackWrite';
export { embedPhotoForSync } from './journal/photoEmbed';
export { encodeJournalEntries, type JournalEntry } from './journal/journalCodec';
export { segmentFileName } from './journal/journalNames';
export { decryptSegment, encryptSegment, importJournalKey } from './journal/journalCipher';
export { RepoMergeHandler } from './journal/repoMerge';
export { seedExistingRowsForSync } from './journal/seeding';
export { SyncEngine } from './syncEngine';
export type { CloudCredentials, CloudFile, CloudProvider } from './cloud/cloudProvider';
export { createBackgroundProvider } from './cloud/cloudProviders';
export { type GoogleHosts, type DropboxHosts } from './cloud/cloudSettings';
export { GoogleDriveProvider } from './cloud/googleDriveProvider';
