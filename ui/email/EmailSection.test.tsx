// @vitest-environment jsdom
// The e-mail settings page around its store: a failed read is said and can be tried again, and
// a password typed and not stored goes with the page.
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { RouterProvider, createMemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../app/i18n';
import { loadSenderNames } from './senderName';
import { useEmailStore } from './emailStore';
import { EmailSection } from './EmailSection';
import { hasSmtpPassword, loadSmtpConfig } from './smtpMailer';

vi.mock('./smtpMailer', async (original) => ({
  ...(await original<typeof import('./smtpMailer')>()),
  loadSmtpConfig: vi.fn(),
  hasSmtpPassword: vi.fn(),
}));
vi.mock('./senderName', () => ({ loadSenderNames: vi.fn() }));

beforeEach(() => {
  changeLanguage('fr');
  useEmailStore.setState(useEmailStore.getInitialState());
  vi.mocked(hasSmtpPassword).mockResolvedValue(false);
  vi.mocked(loadSenderNames).mockResolvedValue({ prenom: 'Marie', nom: '' } as Awaited<ReturnType<typeof loadSenderNames>>);
});
afterEach(() => {
  cleanup();
  vi.resetAllMocks();
  vi.restoreAllMocks();
});

describe('EmailSection', () => {
  it('says when the settings cannot be read, reads them again on request, and forgets a typed password on leaving', async () => {
    const refusal = new Error('database is locked');
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.mocked(loadSmtpConfig).mockRejectedValueOnce(refusal).mockResolvedValue({
      host: 'smtp.orange.fr',
      port: 465,
      security: 'ssl',
      username: 'nounou@orange.fr',
      fromEmail: 'nounou@orange.fr',
      fromName: 'Marie',
    });
    const page = render(<RouterProvider router={createMemoryRouter([{ path: '/', element: <EmailSection /> }])} />);
    await screen.findByText("nous n'avons pas pu lire vos réglages d'envoi.");
    expect(logged).toHaveBeenCalledWith('[EmailSection] load failed:', refusal);

    await userEvent.click(screen.getByRole('button', { name: 'réessayer' }));
    expect((await screen.findByLabelText<HTMLInputElement>('votre adresse email')).value).toBe('nounou@orange.fr');
    await userEvent.type(screen.getByLabelText('mot de passe email'), 'secret');
    expect(useEmailStore.getState().password).toBe('secret');

    page.unmount();
    expect(useEmailStore.getState()).toMatchObject({ password: '', loaded: false });
  });
});
