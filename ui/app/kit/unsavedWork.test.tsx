// @vitest-environment jsdom
// What the kit does so that nothing typed is lost: dialogs that ask before throwing typed content
// away, forms that stop on a field they cannot read, and fields saved as they are typed.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../i18n';
import {
  EmailInput,
  Input,
  Modal,
  ModalHeader,
  ModalTitle,
  TimeField,
  WindowCloseQuestion,
  checkFields,
  flushPendingSaves,
  installSaveOnLeave,
  installWindowClose,
  isEmailAddress,
  useAutosave,
  useLeaveGuards,
  useUnsavedWork,
} from './index';

beforeAll(() => changeLanguage('fr'));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function DialogHarness({ initial }: { initial: string }) {
  const [open, setOpen] = useState(true);
  const [text, setText] = useState(initial);
  return (
    <>
      <output data-testid="state">{open ? 'ouvert' : 'fermé'}</output>
      <Modal open={open} onOpenChange={setOpen} dirty={text !== initial}>
        <ModalHeader>
          <ModalTitle>fiche</ModalTitle>
        </ModalHeader>
        <Input label="nom" value={text} onChange={(e) => setText(e.target.value)} />
      </Modal>
    </>
  );
}

describe('a dialog holding typed content', () => {
  const ways: Array<[string, () => void]> = [
    ['Escape', () => fireEvent.keyDown(screen.getByRole('dialog', { name: 'fiche' }), { key: 'Escape' })],
    ['the close button', () => fireEvent.click(screen.getByRole('button', { name: 'fermer' }))],
  ];

  it.each(ways)('closes at once on %s when nothing was typed', (_, close) => {
    render(<DialogHarness initial="Léa" />);
    close();
    expect(screen.getByTestId('state').textContent).toBe('fermé');
  });

  it.each(ways)('asks on %s once something was typed; "continuer" keeps it, "abandonner" closes', (_, close) => {
    render(<DialogHarness initial="Léa" />);
    fireEvent.change(screen.getByLabelText('nom'), { target: { value: 'Léa Martin' } });
    close();
    expect(screen.getByRole('dialog', { name: 'abandonner vos modifications ?' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'continuer' }));
    expect(screen.queryByRole('dialog', { name: 'abandonner vos modifications ?' })).toBeNull();
    expect(screen.getByTestId('state').textContent).toBe('ouvert');
    expect(screen.getByLabelText('nom')).toHaveProperty('value', 'Léa Martin');

    close();
    fireEvent.click(screen.getByRole('button', { name: 'abandonner' }));
    expect(screen.getByTestId('state').textContent).toBe('fermé');
  });
});

describe('checking a form before it is sent', () => {
  function Form({ onSend }: { onSend: () => void }) {
    const [time, setTime] = useState('');
    const [mail, setMail] = useState('');
    return (
      <form
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          if (checkFields(e.currentTarget)) onSend();
        }}
      >
        <Input label="prénom" defaultValue="Jade" />
        <TimeField label="départ" value={time} onValueChange={setTime} />
        <EmailInput label="email" value={mail} onChange={(e) => setMail(e.target.value)} />
        <button type="submit">envoyer</button>
      </form>
    );
  }

  it('stops on the first unreadable field, focuses it and shows its message; readable fields go', () => {
    const onSend = vi.fn();
    render(<Form onSend={onSend} />);
    const depart = screen.getByLabelText('départ');
    const email = screen.getByLabelText('email');
    fireEvent.change(depart, { target: { value: '17h3' } });
    fireEvent.change(email, { target: { value: 'marc.martin@example' } });
    fireEvent.click(screen.getByRole('button', { name: 'envoyer' }));
    expect(onSend).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(depart);
    expect(depart.getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByText(/heure non reconnue/)).toBeTruthy();
    expect(email.getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByText(/adresse email non valide/)).toBeTruthy();

    fireEvent.change(depart, { target: { value: '17h' } });
    fireEvent.change(email, { target: { value: 'marc.martin@example.fr' } });
    fireEvent.click(screen.getByRole('button', { name: 'envoyer' }));
    expect(onSend).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['marc.martin@example.fr', true],
    [' jade@mail.co.uk ', true],
    ['marc.martin@example', false],
    ['marc.martin@example.', false],
    ['marc@.fr', false],
    ['marc martin@example.fr', false],
    ['marc@@example.fr', false],
    ['@example.fr', false],
    ['', false],
  ])('address %j is an address: %s', (text, ok) => {
    expect(isEmailAddress(text)).toBe(ok);
  });
});

describe('a field saved as it is typed', () => {
  function Field({ save, stored = '' }: { save: (value: string) => Promise<boolean>; stored?: string }) {
    const [value, setValue] = useState(stored);
    const { state } = useAutosave({ value, stored, save });
    return (
      <>
        <input aria-label="allergies" value={value} onChange={(e) => setValue(e.target.value)} />
        <output data-testid="state">{state}</output>
      </>
    );
  }
  const type = (text: string) => fireEvent.change(screen.getByLabelText('allergies'), { target: { value: text } });

  it('saves once the typing pauses, not at every key, and says when it is saved', async () => {
    vi.useFakeTimers();
    const save = vi.fn(async () => true);
    render(<Field save={save} />);
    type('f');
    type('fr');
    type('fraises');
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(save).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(save.mock.calls).toEqual([['fraises']]);
    expect(screen.getByTestId('state').textContent).toBe('saved');
    type('fraises, kiwi');
    expect(screen.getByTestId('state').textContent).toBe('idle');
  });

  it('saves what waits at once when the page is hidden or the window asks, and sends a failed value again', async () => {
    vi.useFakeTimers();
    const uninstall = installSaveOnLeave();
    let accept = false;
    const save = vi.fn(async () => accept);
    render(<Field save={save} stored="rien" />);
    type('fraises');
    await act(async () => {
      window.dispatchEvent(new Event('pagehide'));
    });
    expect(save.mock.calls).toEqual([['fraises']]);
    expect(screen.getByTestId('state').textContent).toBe('failed');

    accept = true;
    await act(() => window.__MIRABOU_FLUSH__!());
    expect(save.mock.calls).toEqual([['fraises'], ['fraises']]);
    expect(screen.getByTestId('state').textContent).toBe('saved');
    // Nothing new: nothing sent.
    await act(() => flushPendingSaves());
    expect(save).toHaveBeenCalledTimes(2);
    uninstall();
  });

  it('saves what waits when the field goes away (another page)', async () => {
    const save = vi.fn(async () => true);
    const { unmount } = render(<Field save={save} />);
    type('kiwi');
    unmount();
    await act(() => flushPendingSaves());
    await act(async () => {});
    expect(save.mock.calls).toEqual([['kiwi']]);
  });
});

describe("the window's close", () => {
  // The host's side: every command the page sends it, in order.
  let sent: Array<[string, unknown]>;
  beforeEach(() => {
    sent = [];
    window.__MIRABOU_IPC__ = {
      invoke: async (cmd: string, args?: unknown) => {
        sent.push([cmd, args]);
        return null;
      },
    };
  });
  afterEach(() => {
    delete window.__MIRABOU_IPC__;
  });

  function Screen({ page = false, discard }: { page?: boolean; discard?: () => void }) {
    // A page's own guard is shown alone: an open dialog hides the page behind it.
    const [pageDirty, setPageDirty] = useState(page);
    useLeaveGuards(pageDirty);
    useUnsavedWork(discard !== undefined, discard);
    return (
      <>
        <button type="button" onClick={() => setPageDirty(false)}>
          enregistrer la page
        </button>
        {!page && <DialogHarness initial="Léa" />}
        <WindowCloseQuestion />
      </>
    );
  }
  const question = () => screen.queryByRole('dialog', { name: 'abandonner vos modifications ?' });
  const close = (mode: 'ask' | 'end') => act(() => window.__MIRABOU_CLOSE__!(mode));

  it('closes at once when nothing is held, once the fields saved as typed have saved', async () => {
    const uninstall = installWindowClose();
    const save = vi.fn(async () => true);
    function Field() {
      const [value, setValue] = useState('');
      useAutosave({ value, stored: '', save });
      return <input aria-label="mot du jour" value={value} onChange={(e) => setValue(e.target.value)} />;
    }
    render(<Field />);
    fireEvent.change(screen.getByLabelText('mot du jour'), { target: { value: 'soleil' } });
    expect(await close('ask')).toBe('close');
    expect(save.mock.calls).toEqual([['soleil']]);
    expect(sent).toEqual([]);
    uninstall();
  });

  it('asks while a dialog holds typed text: "continuer" is focused and keeps the text; the host holds the logout meanwhile', async () => {
    const uninstall = installWindowClose();
    render(<Screen />);
    fireEvent.change(screen.getByLabelText('nom'), { target: { value: 'Léa Martin' } });
    expect(sent).toEqual([['window_unsaved_work', { held: true, reason: 'des modifications ne sont pas encore enregistrées dans Mirabou' }]]);

    expect(await close('ask')).toBe('asking');
    expect(question()).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'continuer' }));
    fireEvent.click(screen.getByRole('button', { name: 'continuer' }));
    expect(question()).toBeNull();
    expect(screen.getByLabelText('nom')).toHaveProperty('value', 'Léa Martin');
    expect(sent.map(([cmd]) => cmd)).not.toContain('window_close');

    // A close that must not wait (a signal, the session's end) puts no question.
    expect(await close('end')).toBe('close');
    expect(question()).toBeNull();
    uninstall();
  });

  it('"abandonner" lets the held content go, then has the window closed', async () => {
    const uninstall = installWindowClose();
    const discard = vi.fn();
    render(<Screen discard={discard} />);
    expect(await close('ask')).toBe('asking');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'abandonner' }));
    });
    expect(discard).toHaveBeenCalledTimes(1);
    expect(sent.at(-1)).toEqual(['window_close', {}]);
    uninstall();
  });

  it('a page edited as a copy holds the close until it is saved; the host is told when nothing is held any more', async () => {
    const uninstall = installWindowClose();
    render(<Screen page />);
    expect(await close('ask')).toBe('asking');
    fireEvent.click(screen.getByRole('button', { name: 'continuer' }));
    fireEvent.click(screen.getByRole('button', { name: 'enregistrer la page' }));
    expect(sent.at(-1)).toEqual(['window_unsaved_work', { held: false, reason: '' }]);
    expect(await close('ask')).toBe('close');
    uninstall();
  });
});
