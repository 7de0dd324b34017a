// The e-mail settings store: which read fills the form, and what a failed save leaves behind.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadSenderNames } from './senderName';
import { isDirty, useEmailStore } from './emailStore';
import { hasSmtpPassword, loadSmtpConfig, saveSmtpConfig, setSmtpPassword, testSmtp, type SmtpConfig } from './smtpMailer';

vi.mock('./smtpMailer', async (original) => ({
  ...(await original<typeof import('./smtpMailer')>()),
  loadSmtpConfig: vi.fn(),
  hasSmtpPassword: vi.fn(),
  saveSmtpConfig: vi.fn(),
  setSmtpPassword: vi.fn(),
  testSmtp: vi.fn(),
  clearSmtpConfig: vi.fn(),
}));
vi.mock('./senderName', () => ({ loadSenderNames: vi.fn() }));

const store = () => useEmailStore.getState();
const config = (host: string): SmtpConfig => ({
  host,
  port: 465,
  security: 'ssl',
  username: 'nounou@exemple.fr',
  fromEmail: 'nounou@exemple.fr',
  fromName: 'Marie',
});

/** A promise the test settles when it chooses. */
function held<T>() {
  let settle!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (settle = resolve));
  return { promise, settle };
}

beforeEach(() => {
  useEmailStore.setState(useEmailStore.getInitialState());
  vi.mocked(hasSmtpPassword).mockResolvedValue(false);
  vi.mocked(loadSenderNames).mockResolvedValue({ prenom: 'Marie', nom: 'Dupont' } as Awaited<ReturnType<typeof loadSenderNames>>);
  vi.mocked(saveSmtpConfig).mockResolvedValue(undefined);
  vi.mocked(setSmtpPassword).mockResolvedValue(undefined);
});
afterEach(() => vi.resetAllMocks());

describe('useEmailStore', () => {
  it('fills the form from the newest read only, and from none once the page went', async () => {
    const first = held<SmtpConfig | null>();
    vi.mocked(loadSmtpConfig).mockReturnValueOnce(first.promise).mockResolvedValueOnce(config('smtp.orange.fr'));
    const older = store().load();
    await store().load();
    first.settle(config('smtp.gmail.com'));
    await older;
    expect(store().form).toMatchObject({ providerId: 'orange', host: 'smtp.orange.fr' });
    expect(isDirty(store())).toBe(false);

    const late = held<SmtpConfig | null>();
    vi.mocked(loadSmtpConfig).mockReturnValueOnce(late.promise);
    const reading = store().load();
    store().close();
    late.settle(config('smtp.gmail.com'));
    await reading;
    expect(store()).toMatchObject({ loaded: false, storedForm: null, form: { fromName: '' } });
  });

  it('proposes the profile name without stored settings, and a missing profile leaves it blank', async () => {
    vi.mocked(loadSmtpConfig).mockResolvedValue(null);
    await store().load();
    expect(store().form.fromName).toBe('Marie Dupont');
    vi.mocked(loadSenderNames).mockRejectedValue(new Error('no such table: profil_am'));
    await store().load();
    expect(store()).toMatchObject({ loaded: true, form: { fromName: '' } });
  });

  it('keeps a password the credential store refused, and the page asks before leaving', async () => {
    vi.mocked(loadSmtpConfig).mockResolvedValue(null);
    await store().load();
    store().chooseProvider('gmail');
    store().edit({ fromEmail: 'nounou@exemple.fr' });
    store().typePassword('abcd efgh ijkl mnop');
    vi.mocked(setSmtpPassword).mockRejectedValueOnce(new Error('the keyring is locked'));

    await expect(store().save()).rejects.toThrow('the keyring is locked');
    expect(store()).toMatchObject({ password: 'abcd efgh ijkl mnop', passwordStored: false });
    expect(isDirty(store())).toBe(true);

    await store().save();
    expect(vi.mocked(setSmtpPassword).mock.calls.at(-1)).toEqual(['abcdefghijklmnop']);
    expect(store()).toMatchObject({ password: '', passwordStored: true });
    expect(isDirty(store())).toBe(false);
  });

  it('tests the settings as they stood when the test was asked for', async () => {
    vi.mocked(loadSmtpConfig).mockResolvedValue(config('smtp.orange.fr'));
    await store().load();
    const saving = held<void>();
    vi.mocked(saveSmtpConfig).mockReturnValueOnce(saving.promise);
    vi.mocked(testSmtp).mockResolvedValue(true);
    const testing = store().test();
    store().edit({ fromEmail: 'autre@exemple.fr' });
    saving.settle();
    expect(await testing).toBe(true);
    expect(vi.mocked(testSmtp).mock.calls[0][0].fromEmail).toBe('nounou@exemple.fr');
    // What was typed meanwhile is not stored yet.
    expect(isDirty(store())).toBe(true);
  });
});
