// What the build's settings allow before any sign-in starts: no browser opens for a service the
// build has no registration with.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CloudSettings } from '../host';
import { getGoogleClientId, loadCloudSettings } from './cloudSettings';
import { DROPBOX_NOT_CONFIGURED, connectDropboxDesktop } from './cloudSignIn';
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

it('takes the desktop Google client inside the host and the web client elsewhere', () => {
  const s = { googleClientIdDesktop: 'desktop-id', googleClientIdPwa: 'web-id' } as CloudSettings;
  expect([getGoogleClientId(s, true), getGoogleClientId(s, false)]).toEqual(['desktop-id', 'web-id']);
});
