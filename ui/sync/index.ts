// Sync, as the rest of the interface uses it. It holds the change journal (./journal), the cloud
// storages and their sign-in (./cloud), and the companion's pairing (./pairing). The row-state
// helpers (./journal/rowState) stay internal to this folder: the merger imports them directly.
// What only tests and benchmarks use (the codec, the cipher, the engine, the resets) is on the
// second face, ./testing.ts.
import { lazyPage } from '../app/kit';
export { syncIdDeLEnfant, syncIdDeLaNotation, syncIdDuCarnet, type SyncIdScope } from './journal/syncIds';
export { ratingPayload } from './journal/journalPayloads';
export { connectWriteJournal } from './journal/trackWrite';
export { eraseChildTraces } from './journal/keptAside';
export { setPhotoDataUrlReader } from './journal/photoEmbed';
export { setPictureArrivalListener } from './journal/pictureArrivals';
export { adoptRestoredDatabase, forgetIdentityForRestore, keepIdentityForRestore } from './journal/restoredIdentity';
export { setSeedSources } from './journal/seeding';
export { runSyncIfConnected } from './syncRunner';
/** The sync run's module, read on demand: the boot starts a run without carrying the engine in the first script. */
export const loadSyncRunner = () => import('./syncRunner');
export { registerCloudBackends } from './cloud/cloudBackends';
export const PwaMobileSection = lazyPage(() => import('./pairing/PwaMobileSection'), (m) => m.PwaMobileSection);
export const SynchronisationSection = lazyPage(() => import('./SynchronisationSection'), (m) => m.SynchronisationSection);
