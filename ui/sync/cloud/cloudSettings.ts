// The cloud settings of the build, read from the host once per page: the services' hosts, this
// application's registrations with them and the loopback port of the sign-in.
import { invoke, type CloudSettings } from '../../host';

let settings: Promise<CloudSettings> | null = null;

export function loadCloudSettings(): Promise<CloudSettings> {
  settings ??= invoke('cloud_settings').catch((error: unknown) => {
    settings = null; // asked again next time
    throw error;
  });
  return settings;
}

/** Google's hosts: the authorisation page, the token endpoint, the Drive API (and its uploads). */
export interface GoogleHosts {
  auth: string;
  token: string;
  api: string;
}

/** Dropbox's hosts: the authorisation page, the API (tokens included), the content endpoints. */
export interface DropboxHosts {
  auth: string;
  api: string;
  content: string;
}

const withoutFinalSlash = (address: string) => address.replace(/\/+$/, '');

export function googleHosts(s: CloudSettings): GoogleHosts {
  return { auth: withoutFinalSlash(s.googleAuthUrl), token: withoutFinalSlash(s.googleTokenUrl), api: withoutFinalSlash(s.googleApiUrl) };
}

export function dropboxHosts(s: CloudSettings): DropboxHosts {
  return {
    auth: withoutFinalSlash(s.dropboxAuthUrl),
    api: withoutFinalSlash(s.dropboxApiUrl),
    content: withoutFinalSlash(s.dropboxContentUrl),
  };
}

/** The app key a build carries when no Dropbox application is registered for it. */
export const DROPBOX_APP_KEY_PLACEHOLDER = 'VOTRE_APP_KEY_DROPBOX';

/** Dropbox is offered only when the build carries a real app key. */
export function isDropboxConfigured(s: CloudSettings): boolean {
  const key = s.dropboxAppKey.trim();
  return key !== '' && key !== DROPBOX_APP_KEY_PLACEHOLDER;
}

/**
 * Whether the build carries the desktop's Google client id. Without it Google's page can only
 * answer with an error and never comes back to the loopback port, so no sign-in is started.
 */
export function isGoogleDesktopConfigured(s: CloudSettings): boolean {
  return s.googleClientIdDesktop.trim() !== '';
}

/** The Google client of the desktop inside the host, the companion's web client elsewhere. */
export function getGoogleClientId(s: CloudSettings, desktop: boolean): string {
  return desktop ? s.googleClientIdDesktop : s.googleClientIdPwa;
}

/** The desktop client's secret, or undefined when the build has none (it is then never sent). */
export function googleClientSecret(s: CloudSettings): string | undefined {
  return s.googleClientSecretDesktop !== '' ? s.googleClientSecretDesktop : undefined;
}

// The redirect addresses registered with each service: no path, no final slash.
export const googleRedirectUri = (s: CloudSettings) => `http://127.0.0.1:${s.loopbackPort}`;
export const dropboxRedirectUri = (s: CloudSettings) => `http://localhost:${s.loopbackPort}`;

export type CloudProviderId = 'google-drive' | 'dropbox';

/**
 * The clouds this build can sign in to, in the order the sync page offers them: each needs this
 * application's registration with the service. An empty list means sync is not available here.
 */
export function offeredProviders(s: CloudSettings): CloudProviderId[] {
  const offered: CloudProviderId[] = [];
  if (isGoogleDesktopConfigured(s)) offered.push('google-drive');
  if (isDropboxConfigured(s)) offered.push('dropbox');
  return offered;
}
