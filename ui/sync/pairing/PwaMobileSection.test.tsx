// @vitest-environment jsdom
// The mobile-app section's failure states and its QR code component, without a host.
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../../app/i18n';
import { QrCode } from '../../app/kit';
import type { CloudSettings } from '../../host';
import { loadCloudSettings } from '../cloud/cloudSettings';
import { PwaMobileSection, formatRemaining } from './PwaMobileSection';

vi.mock('../cloud/cloudSettings', async (original) => ({
  ...(await original<typeof import('../cloud/cloudSettings')>()),
  loadCloudSettings: vi.fn(),
}));

const withIds = (googleClientIdDesktop: string, dropboxAppKey: string) =>
  vi.mocked(loadCloudSettings).mockResolvedValue({ googleClientIdDesktop, dropboxAppKey, companionOrigin: 'https://app.example' } as CloudSettings);

beforeEach(() => {
  changeLanguage('fr');
  withIds('test-google-client', '');
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('QrCode', () => {
  it('draws the text in the app colours, at the size asked', async () => {
    render(<QrCode value="https://app.example/pair?t=abc" size={224} />);
    expect(screen.getByRole('img', { name: 'QR code en cours de génération' })).toBeTruthy();
    const ready = await screen.findByRole('img', { name: 'QR code de connexion mobile' });
    const svg = ready.querySelector('svg')!;
    expect(svg.getAttribute('width')).toBe('224');
    expect(svg.innerHTML).toContain('#3d2c1f');
    expect(svg.innerHTML).toContain('#f5e6d3');
  });

  it("shows the encoder's message when the text does not fit", async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<QrCode value={'x'.repeat(5000)} />);
    const failed = await screen.findByRole('img', { name: 'erreur de génération du QR code' });
    expect(failed.textContent).toMatch(/^QR indisponible — .+/);
  });
});

describe('PwaMobileSection', () => {
  it('shows the error panel with the failure of the key, and no partial code', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<PwaMobileSection />);
    await userEvent.click(await screen.findByRole('button', { name: 'générer un qr code de connexion' }));
    const panel = await screen.findByRole('alert');
    expect(panel.textContent).toContain('impossible de générer le code');
    expect(panel.textContent!.length).toBeGreaterThan('impossible de générer le code'.length);
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('makes no code in a build that reaches no cloud, and says why', async () => {
    withIds('', '');
    render(<PwaMobileSection />);
    expect(await screen.findByText('synchronisation non disponible dans cette version')).toBeTruthy();
    expect(screen.getByText(/aucun code de connexion n'est créé/)).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it.each([
    [600, '10:00'],
    [545, '9:05'],
    [59, '0:59'],
    [1, '0:01'],
  ])('reads %i seconds left as %s', (seconds, text) => {
    expect(formatRemaining(seconds)).toBe(text);
  });
});
