// @vitest-environment jsdom
// The sync page from the store's state: what it shows and which store actions its buttons call.
import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../app/i18n';
import type { CloudSettings } from '../host';
import type { SyncConflict } from './journal/bookkeeping';
import { connectCloudProvider, persistCloudConnection } from './cloudConnection';
import { loadCloudSettings } from './cloud/cloudSettings';
import { SynchronisationSection, formatSyncDate, providerLabel, shortFolderId } from './SynchronisationSection';
import { useSyncStore, type SyncState } from './syncStore';
import { ConflictSettledElsewhereError } from './journal/conflictResolution';
import { AppToaster } from '../app/kit';

vi.mock('../host', async (original) => ({ ...(await original<typeof import('../host')>()), isDesktopRuntime: () => true }));
vi.mock('./cloudConnection', async (original) => ({
  ...(await original<typeof import('./cloudConnection')>()),
  connectCloudProvider: vi.fn(),
  persistCloudConnection: vi.fn(async () => {}),
}));
vi.mock('./cloud/cloudSettings', async (original) => ({
  ...(await original<typeof import('./cloud/cloudSettings')>()),
  loadCloudSettings: vi.fn(),
}));

const withIds = (googleClientIdDesktop: string, dropboxAppKey: string) =>
  vi.mocked(loadCloudSettings).mockResolvedValue({ googleClientIdDesktop, dropboxAppKey } as CloudSettings);

const actions = {
  refresh: vi.fn(async () => {}),
  syncNow: vi.fn(async () => {}),
  resendLibrary: vi.fn(async () => {}),
  disconnect: vi.fn(async () => {}),
  resolveConflict: vi.fn(async () => {}),
  discardUnreadable: vi.fn(async () => {}),
};

const conflict = (id: number, tableName: string, mine: object = {}, theirs: object = {}): SyncConflict =>
  ({ id, tableName, rowId: 'x', localPayloadJson: JSON.stringify(mine), remotePayloadJson: JSON.stringify(theirs) }) as SyncConflict;

function show(state: Partial<SyncState>) {
  useSyncStore.setState({ ...useSyncStore.getInitialState(), loaded: true, ...state, ...actions });
  render(<SynchronisationSection />);
}

beforeEach(() => {
  changeLanguage('fr');
  withIds('test-google-client', 'testdropboxkey1');
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('SynchronisationSection', () => {
  it('refreshes on display and shows the connection with its status lines', () => {
    show({ connected: true, provider: 'google-drive', folderId: 'abc', pendingOps: 1, lastSyncAt: null });
    expect(actions.refresh).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('heading', { name: 'connecté à Google Drive' })).toBeTruthy();
    for (const text of ['jamais', '1 modification(s)', 'abc…']) expect(screen.getByText(text)).toBeTruthy();
  });

  it('shows a cycle under way with its progress, and its failure afterwards', async () => {
    show({ connected: true, provider: 'dropbox', folderId: '', syncing: true, progress: { pendingAtStart: 40, sent: 12, filesToRead: 3, filesRead: 1 } });
    expect((screen.getByRole('button', { name: 'synchronisation…' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('envoi : 12 / 40 modification(s) · fichiers lus : 1 / 3')).toBeTruthy();
    expect(screen.queryByText('dossier')).toBeNull();
    cleanup();

    show({ connected: true, provider: 'dropbox', pendingOps: 0, failure: 'reconnect_needed', encryptionIncomplete: true });
    expect(screen.getByText('à jour')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe("l'accès à votre cloud n'est plus autorisé. déconnectez-le, puis connectez-le de nouveau.");
    expect(screen.getByText('chiffrement à renouveler entre vos appareils')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'synchroniser maintenant' }));
    expect(actions.syncNow).toHaveBeenCalledTimes(1);
  });

  it('tells files set aside apart from a pairing to renew, and discards them on request', async () => {
    show({ connected: true, provider: 'dropbox', folderId: '', unreadableFiles: 2, encryptionIncomplete: false });
    expect(screen.getByText("fichiers d'un autre appareil mis de côté")).toBeTruthy();
    expect(screen.getByText(/^2 fichier\(s\) du dossier/)).toBeTruthy();
    expect(screen.queryByText(/ré-appairez/)).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'les écarter maintenant' }));
    expect(actions.discardUnreadable).toHaveBeenCalledTimes(1);
  });

  it('disconnects only after the confirmation', async () => {
    show({ connected: true, provider: 'google-drive' });
    await userEvent.click(screen.getByRole('button', { name: 'déconnecter' }));
    const dialog = await screen.findByRole('dialog');
    expect(dialog.textContent).toContain('déconnecter le cloud ? vos données locales restent sur cet ordinateur.');
    expect(actions.disconnect).not.toHaveBeenCalled();
    await userEvent.click(within(dialog).getByRole('button', { name: 'déconnecter' }));
    expect(actions.disconnect).toHaveBeenCalledTimes(1);
  });

  it('lists the conflicts by table and record, shows what differs, and settles the one chosen', async () => {
    const enfant = conflict(
      7,
      'enfants',
      { prenom: 'Léa', allergies: 'aucune', autorisation_photos: 0, jours_presence_json: '["lundi"]' },
      { prenom: 'Léa', allergies: 'lait', autorisation_photos: true, jours_presence: ['lundi'] },
    );
    show({ connected: true, provider: 'google-drive', conflicts: [enfant, conflict(8, 'ratings')] });
    expect(screen.getByRole('heading', { name: '2 modification(s) en conflit à arbitrer' })).toBeTruthy();
    const [first, second] = screen.getAllByRole('listitem');
    await vi.waitFor(() => expect(first.textContent).toContain('fiche enfant — Léa · modifiée des deux côtés'), { timeout: 10_000 });
    expect(second.textContent).toContain('ratings · modifiée des deux côtés');
    await userEvent.click(within(first).getByText('voir les différences'));
    const row = within(first).getByRole('row', { name: /allergies/ });
    expect(within(row).getAllByRole('cell').map((c) => c.textContent)).toEqual(['aucune', 'lait']);
    const permission = within(first).getByRole('row', { name: /photos diffusables aux parents/ });
    expect(within(permission).getAllByRole('cell').map((c) => c.textContent)).toEqual(['non', 'oui']);
    expect(within(first).queryByRole('row', { name: /jours de présence/ })).toBeNull();
    await userEvent.click(within(second).getByRole('button', { name: "prendre l'autre" }));
    expect(actions.resolveConflict).toHaveBeenCalledWith(8, 'remote');
  });

  it('tells a card settled on another device meanwhile as such, not as a failure', async () => {
    actions.resolveConflict.mockRejectedValueOnce(new ConflictSettledElsewhereError());
    show({ connected: true, provider: 'google-drive', conflicts: [conflict(8, 'ratings')] });
    render(<AppToaster />);
    await userEvent.click(screen.getByRole('button', { name: 'garder ma version' }));
    await vi.waitFor(() => expect(screen.getByText('réglé sur un autre appareil')).toBeTruthy());
    expect(screen.queryByText("le choix n'a pas pu être enregistré. réessayez dans un instant.")).toBeNull();
  });

  it('shows the block without a connection, and a failed refresh in red', async () => {
    show({ connected: false, error: 'base indisponible' });
    expect(await screen.findByRole('heading', { name: 'aucun cloud connecté' })).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe('base indisponible');
  });

  it('connects from the browser sign-in: waits, stores the connection, shows it, then starts the first cycle', async () => {
    const credentials = { accessToken: 'a', refreshToken: 'r', expiresAt: '' };
    let signedIn!: (value: Awaited<ReturnType<typeof connectCloudProvider>>) => void;
    vi.mocked(connectCloudProvider).mockReturnValue(new Promise((r) => (signedIn = r)));
    show({ connected: false });
    await userEvent.click(await screen.findByRole('button', { name: 'connecter mon Dropbox' }));

    expect(connectCloudProvider).toHaveBeenCalledWith('dropbox', true);
    expect((screen.getByRole('button', { name: /connexion…$/ }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'connecter mon Google Drive' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText(/la page de connexion s'est ouverte dans votre navigateur/)).toBeTruthy();
    expect(actions.refresh).toHaveBeenCalledTimes(1);

    signedIn({ provider: {} as never, credentials, folderId: '' });
    await vi.waitFor(() => expect(actions.syncNow).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    expect(persistCloudConnection).toHaveBeenCalledWith({ provider: 'dropbox', credentials, folderId: '' });
    expect(actions.refresh).toHaveBeenCalledTimes(2);
    expect(actions.refresh.mock.invocationCallOrder[1]).toBeLessThan(actions.syncNow.mock.invocationCallOrder[0]);
  });

  it('shows a failed sign-in in a red panel, stores nothing and lets the user try again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.mocked(connectCloudProvider).mockRejectedValue(new Error("l'autorisation a été refusée dans le navigateur."));
    show({ connected: false });
    await userEvent.click(await screen.findByRole('button', { name: 'connecter mon Google Drive' }));
    const panel = await screen.findByRole('alert');
    expect(panel.textContent).toBe("connexion impossiblel'autorisation a été refusée dans le navigateur.");
    expect(persistCloudConnection).not.toHaveBeenCalled();
    expect(actions.refresh).toHaveBeenCalledTimes(1);
    expect(actions.syncNow).not.toHaveBeenCalled();
    expect((screen.getByRole('button', { name: 'connecter mon Google Drive' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ['both registrations', 'test-google-client', 'testdropboxkey1', ['connecter mon Google Drive', 'connecter mon Dropbox'], true],
    ['no Dropbox app key', 'test-google-client', '', ['connecter mon Google Drive'], false],
    ['the placeholder app key', 'test-google-client', 'VOTRE_APP_KEY_DROPBOX', ['connecter mon Google Drive'], false],
    ['no Google client id', ' ', 'testdropboxkey1', ['connecter mon Dropbox'], false],
  ])('offers only the clouds the build is registered with: %s', async (_, googleId, appKey, buttons, hint) => {
    withIds(googleId, appKey);
    show({ connected: false });
    await screen.findByRole('button', { name: buttons[0] });
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(buttons);
    expect(screen.queryByText(/pas de compte Google/) !== null).toBe(hint);
    expect(screen.queryByText('synchronisation non disponible dans cette version')).toBeNull();
  });

  it.each([
    ['without any registration', () => withIds('', '')],
    ['when the host cannot give its settings', () => vi.mocked(loadCloudSettings).mockRejectedValue(new Error('no host'))],
  ])('says sync is not available %s, and offers no button', async (_, settings) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    settings();
    show({ connected: false });
    expect(await screen.findByText('synchronisation non disponible dans cette version')).toBeTruthy();
    expect(screen.queryAllByRole('button')).toEqual([]);
  });

  it.each([
    [['google-drive', ''], 'Google Drive'],
    [['dropbox', ''], 'Dropbox'],
    [['nextcloud', ''], 'nextcloud'],
    [['', ''], 'votre cloud'],
  ])('names the provider %j as %s', ([provider], label) => {
    expect(providerLabel(provider, 'votre cloud')).toBe(label);
  });

  it('shortens folder ids and formats dates, keeping text that is no date', () => {
    expect(shortFolderId('1AbCdEfGhIjKlMnOp')).toBe('1AbCdEfGhIjK…');
    expect(shortFolderId('short')).toBe('short…');
    expect(formatSyncDate('2025-03-01T09:05:00.000Z', 'fr-FR')).toMatch(/^1 mars.* 10:05$/);
    expect(formatSyncDate('hier', 'fr-FR')).toBe('hier');
  });
});
