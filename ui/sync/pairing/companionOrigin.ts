// Where the companion web application lives: the pairing link points there. A setting of the
// build, handed by the host with the other cloud settings.
import { loadCloudSettings } from '../cloud/cloudSettings';

/** The companion's origin, without a final slash (the link adds its own path). */
export async function loadCompanionOrigin(): Promise<string> {
  return (await loadCloudSettings()).companionOrigin.replace(/\/+$/, '');
}
