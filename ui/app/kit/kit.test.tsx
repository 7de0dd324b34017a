// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { HostError } from '../../host';
import { changeLanguage } from '../i18n';
import { AppToaster, Button, ConfirmDialog, Input, Modal, ModalHeader, ModalTitle, SectionHeader, toast, useAction, useLoad, type ActionOptions, type ActionOutcome } from './index';

beforeAll(() => changeLanguage('fr'));
afterEach(cleanup);

describe('Button', () => {
  it('while loading is disabled, busy and shows the spinner instead of its icon', () => {
    const icon = <svg data-testid="icon" />;
    const { rerender } = render(<Button icon={icon} loading>enregistrer</Button>);
    const button = screen.getByRole('button', { name: /enregistrer/ });
    expect(button).toHaveProperty('disabled', true);
    expect(button.getAttribute('aria-busy')).toBe('true');
    expect(screen.getByRole('status').textContent).toBe('chargement…');
    expect(screen.queryByTestId('icon')).toBeNull();

    rerender(<Button icon={icon}>enregistrer</Button>);
    expect(button.hasAttribute('aria-busy')).toBe(false);
    expect(button).toHaveProperty('disabled', false);
    expect(screen.getByTestId('icon')).toBeTruthy();
  });

  it.each([
    ['en', 'loading…'],
    ['es', 'cargando…'],
    ['de', 'Wird geladen …'],
  ])('tells a screen reader it is loading in %s', (language, label) => {
    try {
      changeLanguage(language);
      render(<Button loading>x</Button>);
      expect(screen.getByRole('status').textContent).toBe(label);
    } finally {
      changeLanguage('fr');
    }
  });

  it('lets the caller override its own classes', () => {
    render(<Button className="h-20 bg-destructive">x</Button>);
    const cls = screen.getByRole('button').className;
    expect(cls).toContain('h-20');
    expect(cls).not.toContain('h-12');
    expect(cls).not.toContain('bg-accent ');
  });
});

describe('SectionHeader', () => {
  it('lays the icon beside the title only when there is one', () => {
    const { rerender } = render(<SectionHeader title="titre" description="à quoi sert la section" />);
    expect(screen.getByRole('heading', { level: 2 }).className).toBe('text-2xl font-bold tracking-tight text-primary');
    expect(screen.getByText('à quoi sert la section').tagName).toBe('P');

    rerender(<SectionHeader title="titre" icon={<svg data-testid="icon" />} description="d" />);
    expect(screen.getByRole('heading', { level: 2 }).className).toBe('flex items-center gap-3 text-2xl font-bold tracking-tight text-primary');
    expect(screen.getByTestId('icon')).toBeTruthy();
  });
});

describe('Input', () => {
  const cases: Array<[string, { hint?: string; error?: string }, { invalid: boolean; message: string | null }]> = [
    ['hint only', { hint: 'aide' }, { invalid: false, message: 'aide' }],
    ['empty error hides the hint', { hint: 'aide', error: '' }, { invalid: false, message: null }],
    ['error wins over the hint', { hint: 'aide', error: 'obligatoire' }, { invalid: true, message: 'obligatoire' }],
    ['nothing', {}, { invalid: false, message: null }],
  ];
  it.each(cases)('%s', (_, props, expected) => {
    render(<Input id="prenom" label="prénom" {...props} />);
    const field = screen.getByLabelText('prénom');
    expect(field.getAttribute('aria-invalid')).toBe(expected.invalid ? 'true' : null);
    const describedBy = field.getAttribute('aria-describedby');
    if (expected.message === null) {
      expect(describedBy).toBeNull();
      expect(document.getElementById('prenom-description')).toBeNull();
    } else {
      expect(describedBy).toBe('prenom-description');
      expect(document.getElementById('prenom-description')?.textContent).toBe(expected.message);
    }
  });

  it('generates distinct ids so each label focuses its own field', async () => {
    render(
      <>
        <Input label="nom" />
        <Input label="ville" />
      </>,
    );
    const nom = screen.getByLabelText('nom');
    const ville = screen.getByLabelText('ville');
    expect(nom.id).not.toBe(ville.id);
    await userEvent.click(screen.getByText('ville'));
    expect(document.activeElement).toBe(ville);
  });
});

describe('dialogs', () => {
  it('Escape only asks the caller to close a Modal', () => {
    const onOpenChange = vi.fn();
    render(
      <Modal open onOpenChange={onOpenChange}>
        <ModalHeader>
          <ModalTitle>titre</ModalTitle>
        </ModalHeader>
      </Modal>,
    );
    const dialog = screen.getByRole('dialog', { name: 'titre' });
    expect(dialog.hasAttribute('aria-describedby')).toBe(false);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'fermer' })).toBeTruthy();
  });

  it('ConfirmDialog stays open while the caller works, and cancel closes without confirming', () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    function Harness() {
      const [open, setOpen] = useState(true);
      const [loading, setLoading] = useState(false);
      return (
        <ConfirmDialog
          open={open}
          onOpenChange={setOpen}
          title="supprimer ?"
          description="c'est définitif"
          tone="danger"
          loading={loading}
          onCancel={onCancel}
          onConfirm={() => {
            onConfirm();
            setLoading(true);
          }}
        />
      );
    }
    render(<Harness />);
    const dialog = screen.getByRole('dialog', { name: 'supprimer ?' });
    expect(dialog.getAttribute('aria-describedby')).toBe(screen.getByText("c'est définitif").id);
    fireEvent.click(screen.getByRole('button', { name: 'oui, je confirme' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'annuler' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: /oui, je confirme/ }).getAttribute('aria-busy')).toBe('true');
    expect(onCancel).not.toHaveBeenCalled();
  });
});

describe('toasts', () => {
  it('last 4 seconds unless a duration is given', async () => {
    vi.useFakeTimers();
    try {
      render(<AppToaster />);
      act(() => {
        toast.success('enregistré');
        toast.error('échec', { duration: 12000 });
      });
      await act(() => vi.advanceTimersByTimeAsync(100));
      expect(screen.getByText('enregistré')).toBeTruthy();
      expect(screen.getByText('échec')).toBeTruthy();

      await act(() => vi.advanceTimersByTimeAsync(4500));
      expect(screen.queryByText('enregistré')).toBeNull();
      expect(screen.getByText('échec')).toBeTruthy();

      await act(() => vi.advanceTimersByTimeAsync(8000));
      expect(screen.queryByText('échec')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('one toast per outcome', () => {
  it('renews the toast of an outcome told again instead of stacking a copy', async () => {
    render(<AppToaster />);
    act(() => {
      toast.success('sauvegarde enregistrée.');
      toast.success('sauvegarde enregistrée.');
      toast.error('sauvegarde enregistrée.');
      toast.success('compte-rendu envoyé.');
    });
    await act(() => new Promise((r) => setTimeout(r, 50)));
    const toasts = [...document.querySelectorAll('[data-sonner-toast]')].map((el) => `${el.getAttribute('data-type')} ${el.textContent}`);
    expect(toasts.sort()).toEqual(['error sauvegarde enregistrée.', 'success compte-rendu envoyé.', 'success sauvegarde enregistrée.']);
  });
});

describe('useAction', () => {
  // A button that runs `action` through the hook and shows its last outcome.
  function Harness({ action, options }: { action: (prenom: string) => Promise<string>; options?: Partial<ActionOptions<string>> }) {
    const [outcome, setOutcome] = useState<ActionOutcome<string> | null>(null);
    const [run, busy] = useAction(
      {
        tag: 'Harness delete',
        errorKey: 'reglages.ia.test.error',
        errorValues: (error) => ({ msg: String(error) }),
        successKey: 'enfants.liste.suppression_succes',
        successValues: (prenom) => ({ prenom }),
        ...options,
      },
      action,
    );
    return (
      <>
        <AppToaster />
        <Button loading={busy} onClick={async () => setOutcome(await run('Léo'))}>
          supprimer
        </Button>
        <output>{outcome === null ? '' : outcome.ok ? `ok ${outcome.value}` : 'failed'}</output>
      </>
    );
  }

  function deferred() {
    let settle!: { resolve: (v: string) => void; reject: (e: unknown) => void };
    const promise = new Promise<string>((resolve, reject) => (settle = { resolve, reject }));
    return { promise, ...settle };
  }

  it('is busy while the action runs, then shows the translated success with the result', async () => {
    const pending = deferred();
    render(<Harness action={() => pending.promise} />);
    const button = screen.getByRole('button', { name: /supprimer/ });
    fireEvent.click(button);
    expect(button.getAttribute('aria-busy')).toBe('true');
    await act(async () => pending.resolve('Léo'));
    expect(await screen.findByText('Léo a été supprimé.')).toBeTruthy();
    expect(button.hasAttribute('aria-busy')).toBe(false);
    expect(document.querySelector('output')?.textContent).toBe('ok Léo');
  });

  it('turns a failure into the translated error toast and a tagged console line, and never rejects', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      render(<Harness action={() => Promise.reject('délai dépassé')} />);
      const button = screen.getByRole('button', { name: /supprimer/ });
      fireEvent.click(button);
      expect(await screen.findByText('la connexion a échoué : délai dépassé')).toBeTruthy();
      expect(logged).toHaveBeenCalledWith('[Harness] delete failed:', 'délai dépassé');
      expect(document.querySelector('output')?.textContent).toBe('failed');
      expect(button.hasAttribute('aria-busy')).toBe(false);
    } finally {
      logged.mockRestore();
    }
  });

  it("tells a host's failure by its kind in the interface language, its raw text in the console only", async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      const failure = new HostError('dialog', 'no scripted answer for the save dialog');
      render(<Harness action={() => Promise.reject(failure)} options={{ errorValues: undefined }} />);
      fireEvent.click(screen.getByRole('button', { name: /supprimer/ }));
      expect(await screen.findByText("la connexion a échoué : la fenêtre de choix du fichier n'a pas pu s'ouvrir")).toBeTruthy();
      expect(screen.queryByText(/no scripted answer/)).toBeNull();
      expect(logged).toHaveBeenCalledWith('[Harness] delete failed:', failure);
    } finally {
      logged.mockRestore();
    }
  });

  // The tag's first word is the component in brackets, the rest is the action before "failed:".
  it.each([
    ['PlanningPage save manual edits', '[PlanningPage] save manual edits failed:'],
    ['useTodayRatings rating change', '[useTodayRatings] rating change failed:'],
    ['boot', '[boot] failed:'],
  ])('logs the failure of %s as "%s", with the error after it', async (tag, line) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    // A reason of its own per case: toasts of an earlier case may still be on screen.
    const reason = new Error(tag);
    try {
      render(<Harness action={() => Promise.reject(reason)} options={{ tag }} />);
      fireEvent.click(screen.getByRole('button', { name: /supprimer/ }));
      await screen.findByText(`la connexion a échoué : Error: ${tag}`);
      expect(logged.mock.calls).toEqual([[line, reason]]);
    } finally {
      logged.mockRestore();
    }
  });

  // Each case fails for its own reason: toasts of an earlier case may still be on screen.
  const failures: Array<[string, Partial<ActionOptions<string>>, string, string, 'error' | 'warning']> = [
    ['its own explanation', { explainError: (e) => `le serveur dit : ${String(e)}` }, 'refus', 'le serveur dit : refus', 'error'],
    // A failure with nothing to say must not leave an empty toast.
    ['the translated text when the explanation is empty', { explainError: () => '' }, 'muet', 'la connexion a échoué : muet', 'error'],
    ['a warning when asked', { errorKind: 'warning' }, 'disque plein', 'la connexion a échoué : disque plein', 'warning'],
  ];
  it.each(failures)('shows a failure as %s', async (_, options, reason, text, kind) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      render(<Harness action={() => Promise.reject(reason)} options={options} />);
      fireEvent.click(screen.getByRole('button', { name: /supprimer/ }));
      const shown = await screen.findByText(text);
      expect(shown.closest('[data-sonner-toast]')?.getAttribute('data-type')).toBe(kind);
    } finally {
      logged.mockRestore();
    }
  });
});

describe('useLoad', () => {
  // A screen that loads `load(n)` for its input `n` and shows what it holds.
  function Screen({ n, load }: { n: number; load: (n: number) => Promise<string> }) {
    const { value, loading, failed, reload } = useLoad(() => load(n), [n, load], { tag: 'Screen load', errorKey: 'reglages.regles.load_error' });
    return (
      <>
        <AppToaster />
        <output>{`${loading ? 'loading' : 'ready'} ${failed ? 'failed' : 'ok'} ${value ?? '-'}`}</output>
        <Button onClick={() => void reload()}>recharger</Button>
      </>
    );
  }

  function deferredText() {
    let settle!: { resolve: (v: string) => void; reject: (e: unknown) => void };
    const promise = new Promise<string>((resolve, reject) => (settle = { resolve, reject }));
    return { promise, ...settle };
  }

  it('loads on opening and for each new input, keeping only the newest answer', async () => {
    const answers = [deferredText(), deferredText()];
    const load = vi.fn((n: number) => answers[n - 1].promise);
    const { rerender } = render(<Screen n={1} load={load} />);
    expect(document.querySelector('output')!.textContent).toBe('loading ok -');
    rerender(<Screen n={2} load={load} />);
    await act(async () => answers[1].resolve('deux'));
    expect(document.querySelector('output')!.textContent).toBe('ready ok deux');
    // The older load answers late: its answer must not replace the newer one.
    await act(async () => answers[0].resolve('un'));
    expect(document.querySelector('output')!.textContent).toBe('ready ok deux');
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('says when a refresh fails and keeps what the screen showed', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    let fail = false;
    render(<Screen n={1} load={async () => (fail ? Promise.reject(new Error('disk I/O error')) : 'un')} />);
    await screen.findByText('ready ok un');
    fail = true;
    fireEvent.click(screen.getByRole('button', { name: 'recharger' }));
    await screen.findByText('ready failed un');
    expect(error).toHaveBeenCalledWith('[Screen] load failed:', expect.any(Error));
    expect(document.body.textContent).not.toContain('disk I/O error');
    error.mockRestore();
  });
});
