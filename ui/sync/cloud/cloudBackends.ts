// The two cloud back-ends as the build's settings make them: for a cycle run without the user,
// and (./cloudSignIn) for a sign-in on this computer.
import { isDesktopRuntime } from '../../host';
import { registerCloudProvider } from './cloudProviders';
import { dropboxHosts, getGoogleClientId, googleClientSecret, googleHosts, loadCloudSettings } from './cloudSettings';
import { DropboxProvider } from './dropboxProvider';
import { GoogleDriveProvider } from './googleDriveProvider';

export const BACKGROUND_SIGN_IN_REFUSED = '[sync] auth interactive indisponible pendant une sync de fond';

// A cycle that finds its tokens refused must not open a browser behind the user's back.
const refuseSignIn = (): Promise<string> => Promise.reject(new Error(BACKGROUND_SIGN_IN_REFUSED));

export async function backgroundGoogleDriveProvider(): Promise<GoogleDriveProvider> {
  const s = await loadCloudSettings();
  return new GoogleDriveProvider({
    clientId: getGoogleClientId(s, isDesktopRuntime()),
    redirectUri: '',
    openAuthUrl: refuseSignIn,
    clientSecret: googleClientSecret(s),
    hosts: googleHosts(s),
  });
}

export async function backgroundDropboxProvider(): Promise<DropboxProvider> {
  const s = await loadCloudSettings();
  return new DropboxProvider({ appKey: s.dropboxAppKey, redirectUri: '', openAuthUrl: refuseSignIn, hosts: dropboxHosts(s) });
}

/** Lets the runner make either back-end for a stored connection; the boot calls it once. */
export function registerCloudBackends(): void {
  registerCloudProvider('google-drive', backgroundGoogleDriveProvider);
  registerCloudProvider('dropbox', backgroundDropboxProvider);
}
