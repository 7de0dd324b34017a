// The date field's calendar: a button beside the typed date that opens a month grid in a small
// dialog. Names of months and weekdays come from Intl in the interface language; the grid is
// driven by the keyboard as a date picker is expected to be (arrows by day and week, Home/End to
// the week's edges, Page Up/Down by month and with Shift by year).
import * as Dialog from '@radix-ui/react-dialog';
import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-react';
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { intlLocale, useTranslation } from '../i18n';
import {
  addDays,
  addMonths,
  clampIso,
  dateOfIso,
  firstDayOfWeek,
  isoOfDate,
  monthWeeks,
  pad2,
  weekColumns,
  weekEdge,
} from './calendarGrid';
import { cn } from './cn';
import { overlayClasses } from './Modal';

export interface MonthGridProps {
  /** The date shown as chosen: "YYYY-MM-DD", or "" for none. */
  value: string;
  /** Earliest and latest dates that may be picked, "YYYY-MM-DD". */
  min?: string;
  max?: string;
  onPick: (value: string) => void;
  /** Today's date; the clock's unless given. */
  today?: string;
}

const ROUND_FOCUS =
  'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-card';

/** The month around the chosen date (or today), with the keyboard's focus on one day. */
export function MonthGrid({ value, min, max, onPick, today = isoOfDate(new Date()) }: MonthGridProps) {
  const { t, i18n } = useTranslation();
  const locale = intlLocale(i18n.language);
  const weekStart = firstDayOfWeek(locale);
  const [focused, setFocused] = useState(() => clampIso(dateOfIso(value) ? value : today, min, max));
  const grid = useRef<HTMLTableElement>(null);
  const titleId = useId();
  // The focused day takes the keyboard's focus when the grid opens and after every key move in it;
  // the month buttons change the month but keep the focus for themselves.
  const takeFocus = useRef(true);

  useEffect(() => {
    if (!takeFocus.current) return;
    takeFocus.current = false;
    grid.current?.querySelector<HTMLButtonElement>(`button[data-date="${focused}"]`)?.focus();
  }, [focused]);

  const shown = dateOfIso(focused)!;
  const [year, month] = [shown.getFullYear(), shown.getMonth()];
  const names = useMemo(() => calendarNames(locale), [locale]);
  const inBounds = (iso: string) => clampIso(iso, min, max) === iso;
  const monthPrefix = `${year}-${pad2(month + 1)}-`;
  const previousMonthEnd = addDays(`${monthPrefix}01`, -1);
  const nextMonthStart = addMonths(`${monthPrefix}01`, 1);

  const moveTo = (iso: string) => setFocused(clampIso(iso, min, max));
  const onKeyDown = (event: KeyboardEvent) => {
    const moves: Record<string, () => string> = {
      ArrowLeft: () => addDays(focused, -1),
      ArrowRight: () => addDays(focused, 1),
      ArrowUp: () => addDays(focused, -7),
      ArrowDown: () => addDays(focused, 7),
      Home: () => weekEdge(focused, 'start', weekStart),
      End: () => weekEdge(focused, 'end', weekStart),
      PageUp: () => addMonths(focused, event.shiftKey ? -12 : -1),
      PageDown: () => addMonths(focused, event.shiftKey ? 12 : 1),
    };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    const next = clampIso(move(), min, max);
    if (next === focused) return;
    takeFocus.current = true;
    setFocused(next);
  };

  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between gap-2">
        <MonthButton
          label={t('common.date.calendrier.precedent')}
          disabled={!!min && previousMonthEnd < min}
          onClick={() => moveTo(addMonths(focused, -1))}
        >
          <ChevronLeft aria-hidden="true" className="size-5" />
        </MonthButton>
        <h2 id={titleId} aria-live="polite" className="text-base font-semibold first-letter:uppercase">
          {names.month.format(new Date(year, month, 1))}
        </h2>
        <MonthButton
          label={t('common.date.calendrier.suivant')}
          disabled={!!max && nextMonthStart > max}
          onClick={() => moveTo(addMonths(focused, 1))}
        >
          <ChevronRight aria-hidden="true" className="size-5" />
        </MonthButton>
      </div>
      <table ref={grid} role="grid" aria-labelledby={titleId} className="border-collapse" onKeyDown={onKeyDown}>
        <thead>
          <tr>
            {weekColumns(weekStart).map((weekday) => (
              <th key={weekday} scope="col" abbr={names.weekdayLong[weekday]} className="pb-1 text-xs font-medium text-muted-foreground">
                {names.weekdayShort[weekday]}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {monthWeeks(year, month, weekStart).map((week, w) => (
            <tr key={w}>
              {week.map((day, d) => {
                if (day === null) return <td key={d} />;
                const iso = `${monthPrefix}${pad2(day)}`;
                const chosen = iso === value;
                return (
                  <td key={d} aria-selected={chosen} className="p-0.5 text-center">
                    <button
                      type="button"
                      data-date={iso}
                      tabIndex={iso === focused ? 0 : -1}
                      disabled={!inBounds(iso)}
                      aria-label={names.day.format(new Date(year, month, day))}
                      aria-current={iso === today ? 'date' : undefined}
                      onClick={() => onPick(iso)}
                      onFocus={() => setFocused(iso)}
                      className={cn(
                        'size-10 rounded-full text-sm tabular-nums disabled:cursor-not-allowed disabled:opacity-40',
                        ROUND_FOCUS,
                        chosen ? 'bg-primary font-semibold text-primary-foreground' : 'hover:bg-muted',
                        iso === today && !chosen && 'font-semibold text-accent ring-2 ring-accent/60 ring-inset',
                      )}
                    >
                      {day}
                    </button>
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function MonthButton({ label, disabled, onClick, children }: { label: string; disabled: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
      className={cn('flex size-10 items-center justify-center rounded-full hover:bg-muted disabled:opacity-40', ROUND_FOCUS)}
    >
      {children}
    </button>
  );
}

/** Month, weekday and full-date names of a locale; weekdays keyed 1 (Monday) to 7 (Sunday). */
function calendarNames(locale: string) {
  const weekday = (style: 'short' | 'long') => {
    const format = new Intl.DateTimeFormat(locale, { weekday: style });
    // 1 January 2024 was a Monday.
    return Object.fromEntries(Array.from({ length: 7 }, (_, i) => [i + 1, format.format(new Date(2024, 0, 1 + i))])) as Record<
      number,
      string
    >;
  };
  return {
    month: new Intl.DateTimeFormat(locale, { month: 'long', year: 'numeric' }),
    day: new Intl.DateTimeFormat(locale, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }),
    weekdayShort: weekday('short'),
    weekdayLong: weekday('long'),
  };
}

export interface DateCalendarProps extends Omit<MonthGridProps, 'today'> {
  disabled?: boolean;
}

/** The calendar button of a date field and the dialog it opens; picking a day closes it. */
export function DateCalendar({ disabled, onPick, ...grid }: DateCalendarProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  return (
    <Dialog.Root open={open} onOpenChange={setOpen}>
      <Dialog.Trigger
        type="button"
        disabled={disabled}
        aria-label={t('common.date.calendrier.ouvrir')}
        className={cn(
          'flex size-9 items-center justify-center rounded-xl text-muted-foreground hover:bg-muted hover:text-foreground disabled:opacity-40',
          ROUND_FOCUS,
        )}
      >
        <CalendarDays aria-hidden="true" className="size-5" />
      </Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className={overlayClasses} />
        <Dialog.Content
          aria-describedby={undefined}
          // The focus opens on the chosen day (or today), not on the first button; it is set here,
          // once the dialog's focus trap is in place, or a surrounding dialog's trap would take it back.
          onOpenAutoFocus={(event) => {
            event.preventDefault();
            (event.currentTarget as HTMLElement).querySelector<HTMLElement>('button[data-date][tabindex="0"]')?.focus();
          }}
          className={cn(
            'fixed top-1/2 left-1/2 z-50 -translate-x-1/2 -translate-y-1/2 rounded-2xl border bg-card p-4 text-card-foreground shadow-lifted',
            'focus:outline-none data-[state=open]:animate-zoom-in data-[state=closed]:animate-zoom-out',
          )}
        >
          <Dialog.Title className="sr-only">{t('common.date.calendrier.titre')}</Dialog.Title>
          <MonthGrid
            {...grid}
            onPick={(value) => {
              onPick(value);
              setOpen(false);
            }}
          />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
