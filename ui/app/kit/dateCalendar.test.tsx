// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { changeLanguage } from '../i18n';
import { addMonths, firstDayOfWeek, monthWeeks, weekEdge, type Weekday } from './calendarGrid';
import { MonthGrid } from './DateCalendar';
import { DateField } from './index';

beforeEach(() => changeLanguage('fr'));
afterEach(cleanup);

describe('the month grid', () => {
  it.each([
    ['fr-FR', 1],
    ['es-ES', 1],
    ['de-AT', 1],
    // French starts on Monday even where its region would not.
    ['fr-CA', 1],
    ['en-GB', 1],
    ['en-US', 7],
    ['ar-EG', 6],
  ])('a week in %s starts on weekday %i', (locale, first) => {
    expect(firstDayOfWeek(locale)).toBe(first);
  });

  const _ = null;
  it.each<[string, number, number, Weekday, (number | null)[], (number | null)[], number]>([
    ['March 2024 from Monday', 2024, 2, 1, [_, _, _, _, 1, 2, 3], [25, 26, 27, 28, 29, 30, 31], 5],
    ['March 2024 from Sunday', 2024, 2, 7, [_, _, _, _, _, 1, 2], [31, _, _, _, _, _, _], 6],
    ['February 2021 from Monday, four whole weeks', 2021, 1, 1, [1, 2, 3, 4, 5, 6, 7], [22, 23, 24, 25, 26, 27, 28], 4],
    ['February 2024 from Monday, a leap day', 2024, 1, 1, [_, _, _, 1, 2, 3, 4], [26, 27, 28, 29, _, _, _], 5],
    ['September 2024 from Monday, the 1st a Sunday', 2024, 8, 1, [_, _, _, _, _, _, 1], [30, _, _, _, _, _, _], 6],
    ['September 2024 from Saturday', 2024, 8, 6, [_, 1, 2, 3, 4, 5, 6], [28, 29, 30, _, _, _, _], 5],
  ])('%s', (_case, year, month, start, first, last, rows) => {
    const weeks = monthWeeks(year, month, start);
    expect(weeks[0]).toEqual(first);
    expect(weeks.at(-1)).toEqual(last);
    expect(weeks).toHaveLength(rows);
  });

  it.each([
    ['2024-01-31', 1, '2024-02-29'],
    ['2024-03-31', -1, '2024-02-29'],
    ['2024-12-15', 1, '2025-01-15'],
    ['2024-02-29', 12, '2025-02-28'],
  ])('%s moved by %i month(s) is %s', (from, months, to) => {
    expect(addMonths(from, months)).toBe(to);
  });

  it('finds the edges of a week across a month and a clock change', () => {
    // Summer time began on Sunday 31 March 2024 in Paris.
    expect(weekEdge('2024-03-28', 'end', 1)).toBe('2024-03-31');
    expect(weekEdge('2024-04-02', 'start', 1)).toBe('2024-04-01');
    expect(weekEdge('2024-04-02', 'start', 7)).toBe('2024-03-31');
  });

  it('names the month and the weekdays in the interface language, from Monday', () => {
    render(<MonthGrid value="2024-03-20" onPick={() => {}} today="2024-03-05" />);
    expect(screen.getByRole('heading').textContent).toBe('mars 2024');
    expect(screen.getAllByRole('columnheader').map((h) => h.getAttribute('abbr'))).toEqual([
      'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi', 'dimanche',
    ]);
    expect(screen.getByRole('button', { name: 'mardi 5 mars 2024' }).getAttribute('aria-current')).toBe('date');
    expect(screen.getByRole('button', { name: 'mercredi 20 mars 2024' }).closest('td')!.getAttribute('aria-selected')).toBe('true');
    cleanup();

    act(() => changeLanguage('de'));
    render(<MonthGrid value="2024-03-20" onPick={() => {}} />);
    expect(screen.getByRole('heading').textContent).toBe('März 2024');
    expect(screen.getAllByRole('columnheader')[0].getAttribute('abbr')).toBe('Montag');
  });
});

function Harness({ start, min, max }: { start: string; min?: string; max?: string }) {
  const [value, setValue] = useState(start);
  return (
    <>
      <DateField label="naissance" value={value} onValueChange={setValue} min={min} max={max} />
      <output data-testid="value">{value}</output>
    </>
  );
}

describe('typing a date against the bounds', () => {
  it.each([
    ['09/03/2024', '', 'date trop tôt : choisissez le 10/03/2024 ou une date postérieure.'],
    ['10/03/2024', '2024-03-10', null],
    ['25/03/2024', '2024-03-25', null],
    ['26/03/2024', '', 'date trop tardive : choisissez le 25/03/2024 ou une date antérieure.'],
  ])('%j hands on %j, and once left says %j', (typed, handed, message) => {
    render(<Harness start="" min="2024-03-10" max="2024-03-25" />);
    const field = screen.getByLabelText('naissance');
    fireEvent.change(field, { target: { value: typed } });
    expect(screen.getByTestId('value').textContent).toBe(handed);
    expect(field.hasAttribute('aria-invalid')).toBe(false);
    fireEvent.blur(field);
    expect(field).toHaveProperty('value', typed);
    expect(field.getAttribute('aria-invalid') === 'true').toBe(message !== null);
    if (message) expect(screen.getByText(message)).toBeTruthy();
  });
});

describe('picking from the calendar', () => {
  const value = () => screen.getByTestId('value').textContent;
  const focusedDay = () => document.activeElement?.getAttribute('data-date');

  it('writes the picked day into the field and hands on "YYYY-MM-DD"', async () => {
    const user = userEvent.setup();
    render(<Harness start="2024-03-20" />);
    await user.click(screen.getByRole('button', { name: 'choisir dans le calendrier' }));
    const dialog = screen.getByRole('dialog', { name: 'choisir une date' });
    expect(focusedDay()).toBe('2024-03-20');

    await user.click(within(dialog).getByRole('button', { name: 'jeudi 21 mars 2024' }));
    expect(value()).toBe('2024-03-21');
    expect(screen.getByLabelText('naissance')).toHaveProperty('value', '21/03/2024');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('moves by day, week, week edge, month and year from the keyboard, and picks with Enter', async () => {
    const user = userEvent.setup();
    render(<Harness start="2024-03-20" />);
    await user.click(screen.getByRole('button', { name: 'choisir dans le calendrier' }));
    const moves: [string, string][] = [
      ['{ArrowRight}', '2024-03-21'],
      ['{ArrowDown}', '2024-03-28'],
      ['{ArrowDown}', '2024-04-04'],
      ['{ArrowUp}', '2024-03-28'],
      ['{End}', '2024-03-31'],
      ['{Home}', '2024-03-25'],
      ['{ArrowLeft}', '2024-03-24'],
      ['{PageDown}', '2024-04-24'],
      ['{Shift>}{PageUp}{/Shift}', '2023-04-24'],
    ];
    for (const [keys, day] of moves) {
      await user.keyboard(keys);
      expect(focusedDay(), keys).toBe(day);
    }
    expect(screen.getByRole('heading', { name: 'avril 2023' })).toBeTruthy();
    await user.keyboard('{Enter}');
    expect(value()).toBe('2023-04-24');
    expect(screen.getByLabelText('naissance')).toHaveProperty('value', '24/04/2023');
  });

  it('opens on today when the field is empty and keeps to the bounds it is given', async () => {
    const user = userEvent.setup();
    render(<MonthGrid value="" min="2024-03-10" max="2024-03-25" today="2024-03-20" onPick={() => {}} />);
    expect(focusedDay()).toBe('2024-03-20');
    expect(screen.getByRole('button', { name: 'samedi 9 mars 2024' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'dimanche 10 mars 2024' })).toHaveProperty('disabled', false);
    expect(screen.getByRole('button', { name: 'mois suivant' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'mois précédent' })).toHaveProperty('disabled', true);
    await user.keyboard('{ArrowDown}');
    expect(focusedDay()).toBe('2024-03-25');
    await user.keyboard('{PageUp}');
    expect(focusedDay()).toBe('2024-03-10');
  });
});
