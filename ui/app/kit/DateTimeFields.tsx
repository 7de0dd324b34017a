// Date and time-of-day fields written in the interface language. The browser view's own date and
// time inputs take the system's language and clock (a French screen showed AM/PM and mm/dd/yyyy
// under an English system), so these are text fields that read and write the page's formats and
// hand their callers the same values as those inputs: "YYYY-MM-DD" and "HH:MM", or "" when empty
// or not readable.
import { useEffect, useRef, useState, type FocusEvent, type ReactNode } from 'react';
import { intlLocale, useTranslation } from '../i18n';
import { formatHeure } from '../dates/heures';
import { pad2 } from './calendarGrid';
import { DateCalendar } from './DateCalendar';
import { Input, type InputProps } from './Field';
import { useValidityMessage } from './formCheck';

type OwnInputProps = Omit<InputProps, 'type' | 'value' | 'defaultValue' | 'onChange' | 'trailing'>;

export interface DateFieldProps extends OwnInputProps {
  /** "YYYY-MM-DD", or "" for no date. */
  value: string;
  onValueChange: (value: string) => void;
}

export type TimeFieldProps = DateFieldProps;


/** The order of day, month and year in a locale's numeric dates, and the mark between them. */
function dateLayout(locale: string): { order: ('day' | 'month' | 'year')[]; separator: string } {
  const parts = new Intl.DateTimeFormat(locale, { day: '2-digit', month: '2-digit', year: 'numeric' }).formatToParts(
    new Date(2024, 10, 23),
  );
  const order = parts.filter((p) => p.type === 'day' || p.type === 'month' || p.type === 'year').map((p) => p.type) as (
    | 'day'
    | 'month'
    | 'year'
  )[];
  const separator = parts.find((p) => p.type === 'literal')?.value ?? '/';
  return { order, separator };
}

function isoOf(year: number, month: number, day: number): string | null {
  const date = new Date(year, month - 1, day);
  if (year < 1000 || date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return `${year}-${pad2(month)}-${pad2(day)}`;
}

/** "YYYY-MM-DD" of a typed date in the locale's order (or already in that form); "" when blank; null when unreadable. */
export function parseDateText(text: string, locale: string): string | null {
  const typed = text.trim();
  if (typed === '') return '';
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(typed);
  if (iso) return isoOf(Number(iso[1]), Number(iso[2]), Number(iso[3]));
  const { order } = dateLayout(locale);
  let numbers: string[] | null = typed.match(/\d+/g);
  // Eight digits typed without marks: two for the day, two for the month, four for the year.
  if (numbers?.length === 1 && numbers[0].length === 8 && order[2] === 'year') {
    numbers = [numbers[0].slice(0, 2), numbers[0].slice(2, 4), numbers[0].slice(4)];
  }
  if (!numbers || numbers.length !== 3 || /[^\d\s./-]/.test(typed)) return null;
  const value = Object.fromEntries(order.map((part, i) => [part, numbers[i]])) as Record<'day' | 'month' | 'year', string>;
  if (value.year.length !== 4) return null;
  return isoOf(Number(value.year), Number(value.month), Number(value.day));
}

/** A "YYYY-MM-DD" date written the locale's way; anything else as it is. */
export function formatDateText(iso: string, locale: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!m) return iso;
  const { order, separator } = dateLayout(locale);
  const parts = { year: m[1], month: m[2], day: m[3] };
  return order.map((part) => parts[part]).join(separator);
}

/**
 * "HH:MM" of a typed time, written with a colon, a dot or an "h" between hours and minutes, or
 * without a mark ("17:30", "17.30", "17h30", "17 h 30", "1730"); an hour alone takes an "h"
 * ("17h", "17 h"). "" when blank; null when unreadable.
 */
export function parseTimeText(text: string): string | null {
  const typed = text.trim();
  if (typed === '') return '';
  const m = /^(\d{1,2})\s*(?:[hH]\s*(\d{2})?|[:.]\s*(\d{2})|(\d{2}))$/.exec(typed);
  if (!m) return null;
  const [hours, minutes] = [Number(m[1]), Number(m[2] ?? m[3] ?? m[4] ?? '0')];
  if (hours > 23 || minutes > 59) return null;
  return `${pad2(hours)}:${pad2(minutes)}`;
}

/**
 * An "HH:MM" time written the interface language's way: French "7h45" and "17h00", the others
 * "07:45"; anything else as it is.
 */
export function formatTimeText(value: string, language: string): string {
  return (/^\d{2}:\d{2}$/.test(value) && formatHeure(value, language)) || value;
}

interface TextFormat {
  parse: (text: string) => string | null;
  format: (value: string) => string;
  /** Why a readable value may not be taken (out of the field's bounds), or null when it may. */
  refuse?: (value: string) => string | null;
}

/**
 * The text shown, kept apart from the value: what is typed stays on screen while the caller gets
 * the value it stands for ("" while it stands for none), and a value changed by the caller
 * (loaded, reset) replaces the text.
 */
function useTypedValue(value: string, onValueChange: (value: string) => void, { parse, format, refuse }: TextFormat) {
  const [text, setText] = useState(() => format(value));
  const [left, setLeft] = useState(false);
  const sent = useRef(value);
  useEffect(() => {
    if (value === sent.current) return;
    sent.current = value;
    setText(format(value));
    setLeft(false);
    // Only a new value from the caller replaces the text; every render hands a new `format`, and a
    // value the caller has not taken yet must not undo what is typed. The language shows at the next value.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);
  const type = (typed: string) => {
    setText(typed);
    const read = parse(typed) ?? '';
    // A value the field refuses stands for none, as an unreadable one does.
    const parsed = read !== '' && refuse?.(read) ? '' : read;
    if (parsed === sent.current) return;
    sent.current = parsed;
    onValueChange(parsed);
  };
  const leave = () => {
    setLeft(true);
    const parsed = parse(text);
    if (parsed) setText(format(parsed));
  };
  /** A value chosen whole (from the calendar): written in the field's form and handed on. */
  const pick = (picked: string) => {
    setText(format(picked));
    setLeft(false);
    if (picked === sent.current) return;
    sent.current = picked;
    onValueChange(picked);
  };
  const readNow = parse(text);
  /** Why the text is not taken, whether or not the field was left yet; null when it is. */
  const problem = (invalidText: string) => (readNow === null ? invalidText : readNow ? (refuse?.(readNow) ?? null) : null);
  /** The message shows from the moment the field is left (or a form's check reaches it). */
  const reveal = () => setLeft(true);
  return { text, type, leave, pick, reveal, left, problem };
}

function TypedField({
  value,
  onValueChange,
  textFormat,
  placeholder,
  invalidText,
  error,
  onBlur,
  picker,
  ...rest
}: DateFieldProps & {
  textFormat: TextFormat;
  invalidText: string;
  placeholder: string;
  /** A control that chooses a whole value, given the way to hand it in. */
  picker?: (pick: (value: string) => void) => ReactNode;
}) {
  const { text, type, leave, pick, reveal, left, problem } = useTypedValue(value, onValueChange, textFormat);
  const message = problem(invalidText);
  const validity = useValidityMessage(message, rest.ref);
  return (
    <Input
      {...rest}
      ref={validity}
      trailing={picker?.(pick)}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      placeholder={placeholder}
      value={text}
      error={error ?? (left && message ? message : undefined)}
      onInvalid={(e) => {
        // A form's check reached this field: its own message, not the browser view's bubble.
        e.preventDefault();
        reveal();
        rest.onInvalid?.(e);
      }}
      onChange={(e) => type(e.target.value)}
      onBlur={(e: FocusEvent<HTMLInputElement>) => {
        leave();
        onBlur?.(e);
      }}
    />
  );
}

/**
 * A labelled date field in the interface language's numeric form (23/11/2024, 23.11.2024), with a
 * calendar to pick the date from. `min` and `max` ("YYYY-MM-DD") bound the calendar's days and
 * what may be typed: a date typed outside them is handed on as none and said so once left.
 */
export function DateField({ min, max, ...props }: DateFieldProps) {
  const { t, i18n } = useTranslation();
  const locale = intlLocale(i18n.language);
  const placeholder = t('common.date.placeholder');
  const bound = (value: unknown) => (typeof value === 'string' && value !== '' ? value : undefined);
  const [lowest, highest] = [bound(min), bound(max)];
  const refuse = (value: string) => {
    if (lowest && value < lowest) return t('common.date.trop_tot', { date: formatDateText(lowest, locale) });
    if (highest && value > highest) return t('common.date.trop_tard', { date: formatDateText(highest, locale) });
    return null;
  };
  return (
    <TypedField
      {...props}
      picker={(pick) => (
        <DateCalendar value={props.value} min={lowest} max={highest} disabled={props.disabled} onPick={pick} />
      )}
      placeholder={placeholder}
      invalidText={t('common.date.invalide', { format: placeholder })}
      textFormat={{ parse: (text) => parseDateText(text, locale), format: (value) => formatDateText(value, locale), refuse }}
    />
  );
}

/** A labelled time-of-day field on the 24-hour clock, to the minute. */
export function TimeField(props: TimeFieldProps) {
  const { t, i18n } = useTranslation();
  return (
    <TypedField
      {...props}
      placeholder={t('common.heure.placeholder')}
      invalidText={t('common.heure.invalide')}
      textFormat={{ parse: parseTimeText, format: (value) => formatTimeText(value, i18n.language) }}
    />
  );
}
