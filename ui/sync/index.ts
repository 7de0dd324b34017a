// Sync, as the rest of the interface uses it. It holds the change journal (./journal), the cloud
// storages and their sign-in (./cloud), and the companion's pairing (./pairing). The row-state
// helpers (./journal/rowState) stay internal to this folder: the merger imports them directly.
import { lazyPage } from '../app/kit';
export { DEVICE_UUID_SETTINGS_KEY, getDeviceUuid, _resetDeviceUuidCache } from './journal/deviceIdentity';
export {
  enfantLocalIdDepuisSyncId,
  syncIdDeLEnfant,
  syncIdDeLaNotation,
  syncIdDuCarnet,
  type SyncIdScope,
} from './journal/syncIds';
export { ratingPayload } from './journal/journalPayloads';
export { connectWriteJournal, _resetPairingActiveCache } from './journal/trackWrite';
export { eraseChildTraces } from './journal/keptAside';
export { embedPhotoForSync, setPhotoDataUrlReader } from './journal/photoEmbed';
export { setPictureArrivalListener } from './journal/pictureArrivals';
export { adoptRestoredDatabase, forgetIdentityForRestore, keepIdentityForRestore } from './journal/restoredIdentity';
export { encodeJournalEntries, type JournalEntry } from './journal/journalCodec';
export { segmentFileName } from './journal/journalNames';
export { decryptSegment, encryptSegment, importJournalKey } from './journal/journalCipher';
export { RepoMergeHandler } from './journal/repoMerge';
export type { CloudCredentials, CloudFile, CloudProvider } from './cloud/cloudProvider';
export { SyncEngine } from './syncEngine';
export { seedExistingRowsForSync, setSeedSources } from './journal/seeding';
export { createBackgroundProvider } from './cloud/cloudProviders';
export { runSyncIfConnected } from './syncRunner';
export { registerCloudBackends } from './cloud/cloudBackends';
export const PwaMobileSection = lazyPage(() => import('./pairing/PwaMobileSection'), (m) => m.PwaMobileSection);
export const SynchronisationSection = lazyPage(() => import('./SynchronisationSection'), (m) => m.SynchronisationSection);
export { type GoogleHosts, type DropboxHosts } from './cloud/cloudSettings';
export { GoogleDriveProvider } from './cloud/googleDriveProvider';
