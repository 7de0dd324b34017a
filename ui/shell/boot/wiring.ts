// Connections between domains that must not import each other: made once, by the boot, before
// any page can write. Forgetting one fails quietly (the journal would send photo paths instead of
// pictures), so each has a test.
import { photoPathToDataUrl } from '../../children';
import { setPhotoDataUrlReader } from '../../sync';

export function connectDomains(): void {
  setPhotoDataUrlReader(photoPathToDataUrl);
}
