// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { changeLanguage } from '../i18n';
import { DateField, TimeField, formatDateText, parseDateText, parseTimeText } from './index';

beforeEach(() => changeLanguage('fr'));
afterEach(cleanup);

describe('reading typed dates and times', () => {
  it.each([
    ['20/03/2024', 'fr-FR', '2024-03-20'],
    ['20.03.2024', 'de-DE', '2024-03-20'],
    ['20/3/2024', 'en-GB', '2024-03-20'],
    ['20032024', 'es-ES', '2024-03-20'],
    ['2024-03-20', 'de-DE', '2024-03-20'],
    ['  ', 'fr-FR', ''],
    ['30/02/2024', 'fr-FR', null],
    ['20/03/24', 'fr-FR', null],
    ['20/03', 'fr-FR', null],
    ['03/20/2024', 'en-GB', null],
    ['le 20/03/2024', 'fr-FR', null],
  ])('date %j in %s → %j', (text, locale, value) => {
    expect(parseDateText(text, locale)).toBe(value);
  });

  it.each([
    ['07:30', '07:30'],
    ['7:30', '07:30'],
    ['0730', '07:30'],
    ['7h30', '07:30'],
    ['23.59', '23:59'],
    ['', ''],
    ['24:00', null],
    ['7:60', null],
    ['7', null],
    ['7:30 PM', null],
  ])('time %j → %j', (text, value) => {
    expect(parseTimeText(text)).toBe(value);
  });

  it('writes a date in the order and with the marks of the locale', () => {
    expect(formatDateText('2024-03-20', 'fr-FR')).toBe('20/03/2024');
    expect(formatDateText('2024-03-20', 'de-DE')).toBe('20.03.2024');
    expect(formatDateText('', 'de-DE')).toBe('');
  });
});

function Harness({ kind, start }: { kind: 'date' | 'time'; start: string }) {
  const [value, setValue] = useState(start);
  const Field = kind === 'date' ? DateField : TimeField;
  return (
    <>
      <Field label="champ" value={value} onValueChange={setValue} />
      <output data-testid="value">{value}</output>
      <button type="button" onClick={() => setValue(start)}>
        reset
      </button>
    </>
  );
}

describe('DateField and TimeField', () => {
  it('show the value in the interface language and follow the language', () => {
    render(<Harness kind="date" start="2024-03-20" />);
    const field = screen.getByLabelText('champ');
    expect(field).toHaveProperty('value', '20/03/2024');
    expect(field.getAttribute('placeholder')).toBe('jj/mm/aaaa');
    cleanup();
    act(() => changeLanguage('de'));
    render(<Harness kind="date" start="2024-03-20" />);
    expect(screen.getByLabelText('champ')).toHaveProperty('value', '20.03.2024');
  });

  it('hand over the value of what is typed, none while unreadable, and say so once left', () => {
    render(<Harness kind="time" start="07:30" />);
    const field = screen.getByLabelText('champ');
    const value = () => screen.getByTestId('value').textContent;

    fireEvent.change(field, { target: { value: '8h1' } });
    expect(value()).toBe('');
    expect(field).toHaveProperty('value', '8h1');
    expect(field.hasAttribute('aria-invalid')).toBe(false);
    fireEvent.blur(field);
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByText(/heure non reconnue/)).toBeTruthy();

    fireEvent.change(field, { target: { value: '8h15' } });
    expect(value()).toBe('08:15');
    fireEvent.blur(field);
    expect(field).toHaveProperty('value', '08:15');
    expect(field.hasAttribute('aria-invalid')).toBe(false);

    // A value set by the caller replaces the text.
    fireEvent.click(screen.getByRole('button', { name: 'reset' }));
    expect(field).toHaveProperty('value', '07:30');
  });
});
