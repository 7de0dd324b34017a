// Which back-end serves a stored connection when a cycle runs without the user: each cloud
// back-end registers how to make itself without interaction, under its provider id.
import type { CloudProvider } from './cloudProvider';

/** A provider without tokens; it may first have to learn the build's settings from the host. */
export type BackgroundProviderFactory = () => CloudProvider | Promise<CloudProvider>;

const factories = new Map<string, BackgroundProviderFactory>();

export function registerCloudProvider(id: string, make: BackgroundProviderFactory): void {
  factories.set(id, make);
}

/** A fresh provider for `id`: "dropbox" is Dropbox, any other id Google Drive. */
export async function createBackgroundProvider(id: string): Promise<CloudProvider> {
  const make = factories.get(id === 'dropbox' ? 'dropbox' : 'google-drive');
  if (!make) throw new Error(`[sync] aucun fournisseur cloud « ${id} » dans cette version`);
  return make();
}
