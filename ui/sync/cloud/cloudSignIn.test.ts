// What the build's settings allow before any sign-in starts: no browser opens for a service the
// build has no registration with.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CloudSettings } from '../../host';
import { getGoogleClientId, loadCloudSettings } from './cloudSettings';
import { DROPBOX_NOT_CONFIGURED, connectDropboxDesktop, connectGoogleDriveDesktop } from './cloudSignIn';
import { openAuthUrlLoopback } from './oauthLoopback';

vi.mock('./cloudSettings', async (original) => ({ ...(await original<typeof import('./cloudSettings')>()), loadCloudSettings: vi.fn() }));
vi.mock('./oauthLoopback', () => ({ openAuthUrlLoopback: vi.fn() }));

afterEach(() => vi.clearAllMocks());

describe('connectDropboxDesktop', () => {
  it.each(['', '   ', 'VOTRE_APP_KEY_DROPBOX'])('refuses the app key %j with its text, before any browser opens', async (dropboxAppKey) => {
    vi.mocked(loadCloudSettings).mockResolvedValue({ dropboxAppKey, loopbackPort: 14237 } as CloudSettings);
    await expect(connectDropboxDesktop()).rejects.toThrow(DROPBOX_NOT_CONFIGURED);
    expect(openAuthUrlLoopback).not.toHaveBeenCalled();
  });
});

describe('connectGoogleDriveDesktop', () => {
  const settings = (googleClientIdDesktop: string) =>
    ({
      googleClientIdDesktop,
      googleClientSecretDesktop: '',
      googleAuthUrl: 'https://accounts.example',
      googleTokenUrl: 'https://token.example',
      googleApiUrl: 'https://api.example',
      loopbackPort: 14237,
    }) as CloudSettings;

  it.each(['', '   '])('refuses the desktop client id %j with its text, before any browser opens', async (id) => {
    vi.mocked(loadCloudSettings).mockResolvedValue(settings(id));
    await expect(connectGoogleDriveDesktop()).rejects.toThrow(
      "la connexion Google Drive n'est pas encore configurée sur cette version. réessayez après une mise à jour.",
    );
    expect(openAuthUrlLoopback).not.toHaveBeenCalled();
  });

  it('opens the authorisation page for the client id the build carries', async () => {
    vi.mocked(loadCloudSettings).mockResolvedValue(settings('test-google-client'));
    vi.mocked(openAuthUrlLoopback).mockRejectedValue(new Error('refusée'));
    await expect(connectGoogleDriveDesktop()).rejects.toThrow('refusée');
    expect(new URL(vi.mocked(openAuthUrlLoopback).mock.calls[0][0]).searchParams.get('client_id')).toBe('test-google-client');
  });
});

it('takes the desktop Google client inside the host and the web client elsewhere', () => {
  const s = { googleClientIdDesktop: 'desktop-id', googleClientIdPwa: 'web-id' } as CloudSettings;
  expect([getGoogleClientId(s, true), getGoogleClientId(s, false)]).toEqual(['desktop-id', 'web-id']);
});
