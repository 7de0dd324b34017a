// Connections between domains that must not import each other: made once, by the boot, before
// any page can write. Forgetting one fails quietly (the journal would send photo paths instead of
// pictures), so each has a test.
import { listEnfants, listEnfantsArchives } from '../../children';
import { setSenderNamesLoader } from '../../email';
import { setPageExists } from '../../help';
import { listMateriel } from '../../material';
import { makeThumbnail, photoPathToDataUrl } from '../../photos';
import { loadProfilComplet } from '../../profile';
import { connectWriteJournal, registerCloudBackends, setPhotoDataUrlReader, setPictureArrivalListener, setSeedSources } from '../../sync';
import { makeReportCopy } from '../../momentPhotos';

export function connectDomains(): void {
  // Every write of a synced table reaches the other devices through the journal.
  connectWriteJournal();
  setPhotoDataUrlReader(photoPathToDataUrl);
  // A picture from another device gets its thumbnail as it arrives, as an imported one does; a
  // photo of the moment, which only reports print, gets its report copy.
  setPictureArrivalListener((picture, table) => void (table === 'photos_moment' ? makeReportCopy(picture) : makeThumbnail(picture)));
  // The library sent to a new device is read through the domains' own repositories.
  setSeedSources({
    loadProfil: async () => ({ ...(await loadProfilComplet()) }),
    listEnfants: async () => (await listEnfants()).map((e) => ({ ...e })),
    listEnfantsArchives: async () => (await listEnfantsArchives()).map((e) => ({ ...e })),
    listMateriel: async () => (await listMateriel()).map((m) => ({ ...m })),
  });
  // The boot's background cycle, and every later one, reach the cloud through these back-ends.
  registerCloudBackends();
  // The e-mail settings propose the profile's name as the sender's.
  setSenderNamesLoader(loadProfilComplet);
}

/**
 * Connections to the application's own module (the route table), made as it is read: nothing
 * that needs them can show before it is.
 */
export function connectApplication(app: { leadsToPage: (path: string) => boolean }): void {
  // Help articles link only to screens that exist.
  setPageExists((path) => app.leadsToPage(path));
}
