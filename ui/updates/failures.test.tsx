// @vitest-environment jsdom
// What the dialog and the about page do when the host fails them: a download page the system
// cannot open, a skip the settings store cannot keep. The host here is a stand-in that refuses.
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../app/i18n';
import { toast } from '../app/kit';
import { AproposSection } from './AproposSection';
import { UpdateDialog } from './UpdateDialog';

const ORIGIN = 'https://updates.test';
let calls: string[];

beforeAll(() => changeLanguage('fr'));
beforeEach(() => {
  calls = [];
  window.__MIRABOU_MAKER_ORIGIN__ = ORIGIN;
  (window as unknown as { __MIRABOU_IPC__: unknown }).__MIRABOU_IPC__ = {
    invoke: async (cmd: string) => {
      calls.push(cmd);
      throw cmd.startsWith('plugin:opener') ? { kind: 'failed', detail: 'no handler for https' } : { kind: 'busy', detail: 'database is locked' };
    },
  };
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(toast, 'error');
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const update = { version: '2.1.0', downloadUrl: `${ORIGIN}/telecharger` };

describe('UpdateDialog when the host fails', () => {
  it('a page that cannot be opened gives the error toast and still closes; the ticked box is not stored', async () => {
    const onClose = vi.fn();
    render(<UpdateDialog update={update} onClose={onClose} />);
    await userEvent.click(screen.getByLabelText('ne plus me proposer la version 2.1.0'));
    await userEvent.click(screen.getByRole('button', { name: 'télécharger' }));
    await vi.waitFor(() => expect(onClose).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    expect(toast.error).toHaveBeenCalledWith("impossible d'ouvrir la page de téléchargement.");
    expect(calls).toEqual(['plugin:opener|open_url']);
    expect(console.warn).toHaveBeenCalledWith(
      '[update-check] opening the link failed:',
      expect.objectContaining({ kind: 'failed', detail: 'no handler for https' }),
    );
  });

  it('a skip the store cannot keep is logged, and the dialog closes once', async () => {
    const onClose = vi.fn();
    render(<UpdateDialog update={update} onClose={onClose} />);
    await userEvent.click(screen.getByLabelText('ne plus me proposer la version 2.1.0'));
    await userEvent.click(screen.getByRole('button', { name: 'plus tard' }));
    await userEvent.keyboard('{Escape}');
    await vi.waitFor(() => expect(onClose).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    expect(console.warn).toHaveBeenCalledWith('[update] the skipped version was not stored:', expect.anything());
    expect(toast.error).not.toHaveBeenCalled();
    expect(calls.every((c) => c.startsWith('plugin:sql'))).toBe(true);
  });
});

describe('AproposSection when the host fails', () => {
  it('a page that cannot be opened gives the error toast and leaves the page as it was', async () => {
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ version: '2.1.0', notes: 'calme' }), { status: 200 }));
    render(<AproposSection />);
    await userEvent.click(screen.getByRole('button', { name: 'vérifier les mises à jour' }));
    await screen.findByText('version 2.1.0 disponible');
    await userEvent.click(screen.getByRole('button', { name: 'télécharger' }));
    await vi.waitFor(() => expect(toast.error).toHaveBeenCalledWith("impossible d'ouvrir la page de téléchargement."), { timeout: 10_000 });
    expect(screen.getByText('version 2.1.0 disponible')).toBeTruthy();
    expect(screen.getByText('calme')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'télécharger' })).toHaveProperty('disabled', false);
  });
});
