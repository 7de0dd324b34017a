// Signing this computer in to a cloud service: the system browser opens on the service's
// authorisation page, which returns to the host's loopback port; the code is exchanged for tokens
// (with PKCE) and the sync folder is found or made. Nothing is stored here: the caller stores the
// connection once all of it has succeeded. Loaded the first time a connection is made.
import { translate } from '../../app/i18n';
import type { CloudCredentials, CloudProvider } from './cloudProvider';
import {
  dropboxHosts,
  dropboxRedirectUri,
  googleClientSecret,
  googleHosts,
  googleRedirectUri,
  isDropboxConfigured,
  isGoogleDesktopConfigured,
  loadCloudSettings,
} from './cloudSettings';
import { DropboxProvider } from './dropboxProvider';
import { GoogleDriveProvider } from './googleDriveProvider';
import { openAuthUrlLoopback } from './oauthLoopback';

export interface NewCloudConnection {
  provider: CloudProvider;
  credentials: CloudCredentials;
  folderId: string;
}

export const DROPBOX_NOT_CONFIGURED =
  "La connexion Dropbox n'est pas encore configurée sur cette version. Réessayez après mise à jour.";

async function signIn(provider: CloudProvider): Promise<NewCloudConnection> {
  const credentials = await provider.authenticate();
  const folderId = await provider.ensureSyncFolder();
  return { provider, credentials, folderId };
}

export async function connectGoogleDriveDesktop(): Promise<NewCloudConnection> {
  const s = await loadCloudSettings();
  if (!isGoogleDesktopConfigured(s)) throw new Error(translate('reglages.sync.connect_error_google_unconfigured'));
  return signIn(
    new GoogleDriveProvider({
      clientId: s.googleClientIdDesktop,
      redirectUri: googleRedirectUri(s),
      openAuthUrl: openAuthUrlLoopback,
      clientSecret: googleClientSecret(s),
      hosts: googleHosts(s),
    }),
  );
}

export async function connectDropboxDesktop(): Promise<NewCloudConnection> {
  const s = await loadCloudSettings();
  if (!isDropboxConfigured(s)) throw new Error(DROPBOX_NOT_CONFIGURED);
  return signIn(
    new DropboxProvider({ appKey: s.dropboxAppKey, redirectUri: dropboxRedirectUri(s), openAuthUrl: openAuthUrlLoopback, hosts: dropboxHosts(s) }),
  );
}
