// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { changeLanguage } from '../i18n';
import { DateField, TimeField, formatDateText, formatTimeText, parseDateText, parseTimeText } from './DateTimeFields';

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
    ['8h15', '08:15'],
    ['23.59', '23:59'],
    ['17h', '17:00'],
    ['17 h', '17:00'],
    ['17H', '17:00'],
    ['17h30', '17:30'],
    ['17 h 30', '17:30'],
    ['17:30', '17:30'],
    ['17.30', '17:30'],
    ['1730', '17:30'],
    [' 0h00 ', '00:00'],
    ['', ''],
    ['24:00', null],
    ['24h', null],
    ['7:60', null],
    ['7', null],
    ['17', null],
    ['17:', null],
    ['17h3', null],
    ['17h300', null],
    ['h30', null],
    ['17:30:00', null],
    ['7:30 PM', null],
  ])('time %j → %j', (text, value) => {
    expect(parseTimeText(text)).toBe(value);
  });

  it.each([
    ['fr', '07:45', '7h45'],
    ['fr', '17:00', '17h00'],
    ['fr', '00:05', '0h05'],
    ['fr-CA', '07:45', '7h45'],
    ['en', '07:45', '07:45'],
    ['de', '07:45', '07:45'],
    ['es', '17:00', '17:00'],
    ['fr', '', ''],
    ['fr', 'bientôt', 'bientôt'],
  ])('time %j %j shown as %j', (language, value, shown) => {
    expect(formatTimeText(value, language)).toBe(shown);
  });

  it('reads back every time it shows, in each language', () => {
    for (const language of ['fr', 'en', 'de', 'es']) {
      for (const value of ['00:00', '07:05', '12:30', '23:59']) {
        expect(parseTimeText(formatTimeText(value, language))).toBe(value);
      }
    }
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
    expect(field).toHaveProperty('value', '8h15');
    expect(field.hasAttribute('aria-invalid')).toBe(false);

    // A value set by the caller replaces the text.
    fireEvent.click(screen.getByRole('button', { name: 'reset' }));
    expect(field).toHaveProperty('value', '7h30');
  });
});
