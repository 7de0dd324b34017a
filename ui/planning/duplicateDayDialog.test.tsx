// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../app/i18n';
import { DuplicateDayDialog } from './DuplicateDayDialog';

beforeEach(() => changeLanguage('fr'));
afterEach(cleanup);

// A source ahead of any clock the tests run under, so the calendar opens on its month.
const SOURCE = '2099-03-20';

function show(onConfirm = vi.fn(), onOpenChange = vi.fn()) {
  render(<DuplicateDayDialog open onOpenChange={onOpenChange} sourceDate={SOURCE} onConfirm={onConfirm} />);
  return { onConfirm, onOpenChange, field: screen.getByLabelText('date cible'), confirm: screen.getByRole('button', { name: 'dupliquer' }) };
}

describe('DuplicateDayDialog', () => {
  it.each([
    ['19/03/2099', false, 'date trop tôt : choisissez le 20/03/2099 ou une date postérieure.'],
    ['01/01/2024', false, 'date trop tôt : choisissez le 20/03/2099 ou une date postérieure.'],
    ['20/03/2099', false, null],
    ['21/03/2099', true, null],
  ])('takes the typed target %j: confirm enabled %s, message %j', (typed, enabled, message) => {
    const { field, confirm } = show();
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.blur(field);
    expect(confirm).toHaveProperty('disabled', !enabled);
    expect(field.getAttribute('aria-invalid') === 'true').toBe(message !== null);
    if (message) expect(screen.getByText(message)).toBeTruthy();
  });

  it('offers no day before the source in the calendar, and copies to a later day picked there', async () => {
    const user = userEvent.setup();
    const { onConfirm, onOpenChange, confirm } = show();
    await user.click(screen.getByRole('button', { name: 'choisir dans le calendrier' }));
    const calendar = screen.getByRole('dialog', { name: 'choisir une date' });
    expect(within(calendar).getByRole('button', { name: 'jeudi 19 mars 2099' })).toHaveProperty('disabled', true);
    expect(within(calendar).getByRole('button', { name: 'mois précédent' })).toHaveProperty('disabled', true);

    await user.click(within(calendar).getByRole('button', { name: 'samedi 21 mars 2099' }));
    expect(screen.getByLabelText('date cible')).toHaveProperty('value', '21/03/2099');
    await user.click(confirm);
    expect(onConfirm).toHaveBeenCalledWith('2099-03-21');
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });
});
