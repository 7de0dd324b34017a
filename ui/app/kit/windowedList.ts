// Long lists and grids put on the page only the rows near the screen: a library of 300 items
// draws about as fast as one of 30. The rows not drawn are held by the list's padding, so the
// scroll bar, the page's length and the place of everything below stay as if all were there.
//
// The row pitch (height plus gap) is measured once on the rows drawn first, and again only when
// the list changes width: a pitch measured on every scroll would move the window, which would
// draw other rows, which would give another pitch. A few rows are kept on each side of the
// screen, so that Tab always finds the next item drawn; reaching it scrolls the page, and the
// window follows.
import { useCallback, useLayoutEffect, useRef, useState, type CSSProperties, type RefCallback } from 'react';

export interface WindowedListOptions {
  /** How many items the whole list holds. */
  count: number;
  /** Rows drawn beyond each edge of the screen. */
  overscan?: number;
  /**
   * Items drawn before anything is measured, and whenever nothing can be (a list that is not
   * laid out, as in tests without layout).
   */
  firstPage?: number;
  /** The element that scrolls, when the list scrolls inside one rather than with the page. */
  scroller?: HTMLElement | null;
}

export interface WindowedList<E extends HTMLElement> {
  /** To put on the list element; its children must be the items, one element each. */
  ref: RefCallback<E>;
  /** The items to draw: from `start` included to `end` excluded. */
  start: number;
  end: number;
  /** The padding that holds the place of the rows not drawn. */
  style: CSSProperties;
  /** Where an item stands in the whole list, for assistive technology. */
  itemProps: (index: number) => { 'aria-posinset': number; 'aria-setsize': number };
}

interface Range {
  start: number;
  end: number;
  /** Height of a row and the gap after it, in pixels; 0 while unknown. */
  pitch: number;
  columns: number;
}

const OVERSCAN_ROWS = 3;
const FIRST_PAGE = 40;

/** The number of columns of a grid list, 1 for any other list. */
function columnsOf(list: HTMLElement): number {
  const style = getComputedStyle(list);
  if (!style.display.includes('grid')) return 1;
  const tracks = style.gridTemplateColumns.split(' ').filter((track) => track !== '' && track !== 'none');
  return Math.max(1, tracks.length);
}

/** Height of the rows drawn, gap included, divided by their number; 0 when they have no layout. */
function measurePitch(list: HTMLElement, drawn: number, columns: number): number {
  const first = list.firstElementChild;
  const last = list.lastElementChild;
  if (!(first instanceof HTMLElement) || !(last instanceof HTMLElement) || drawn === 0) return 0;
  const rows = Math.ceil(drawn / columns);
  const gap = parseFloat(getComputedStyle(list).rowGap) || 0;
  // Layout offsets, not screen boxes: a dialog's opening zoom must not scale the pitch.
  const height = last.offsetTop + last.offsetHeight - first.offsetTop;
  return height > 0 ? (height + gap) / rows : 0;
}

/** The part of the viewport the list is seen through, in the window's coordinates. */
function viewOf(scroller: HTMLElement | null | undefined): { top: number; bottom: number } {
  if (scroller) {
    const rect = scroller.getBoundingClientRect();
    return { top: rect.top, bottom: rect.bottom };
  }
  return { top: 0, bottom: window.innerHeight };
}

function sameRange(a: Range, b: Range): boolean {
  return a.start === b.start && a.end === b.end && a.pitch === b.pitch && a.columns === b.columns;
}

/** The window of a long list or grid that scrolls with the page or inside `scroller`. */
export function useWindowedList<E extends HTMLElement>({
  count,
  overscan = OVERSCAN_ROWS,
  firstPage = FIRST_PAGE,
  scroller,
}: WindowedListOptions): WindowedList<E> {
  const [list, setList] = useState<E | null>(null);
  const [range, setRange] = useState<Range>({ start: 0, end: Math.min(count, firstPage), pitch: 0, columns: 1 });
  const rangeRef = useRef(range);
  rangeRef.current = range;
  const widthRef = useRef(0);

  const update = useCallback(() => {
    if (!list) return;
    const current = rangeRef.current;
    const width = list.clientWidth;
    let { pitch, columns } = current;
    if (pitch === 0 || width !== widthRef.current) {
      columns = columnsOf(list);
      pitch = measurePitch(list, Math.max(0, Math.min(current.end, count) - current.start), columns);
      widthRef.current = width;
    }
    const view = viewOf(scroller);
    let next: Range;
    if (!(pitch > 0) || view.bottom <= view.top) {
      next = { start: 0, end: Math.min(count, Math.max(firstPage, current.end - current.start)), pitch: 0, columns: 1 };
    } else {
      const rows = Math.ceil(count / columns);
      // Row 0 stands at the list's top: the rows before the window are its padding.
      const origin = list.getBoundingClientRect().top;
      const firstRow = Math.max(0, Math.floor((view.top - origin) / pitch) - overscan);
      const lastRow = Math.min(rows, Math.max(firstRow, Math.floor((view.bottom - origin) / pitch) + overscan + 1));
      next = { start: Math.min(count, firstRow * columns), end: Math.min(count, lastRow * columns), pitch, columns };
    }
    if (!sameRange(current, next)) setRange(next);
  }, [list, count, firstPage, overscan, scroller]);

  // After every drawing: the rows just drawn may show that the window must move.
  useLayoutEffect(update);

  useLayoutEffect(() => {
    if (!list) return;
    let frame = 0;
    const schedule = () => {
      if (frame === 0) {
        frame = requestAnimationFrame(() => {
          frame = 0;
          update();
        });
      }
    };
    const target: HTMLElement | Window = scroller ?? window;
    target.addEventListener('scroll', schedule, { passive: true });
    window.addEventListener('resize', schedule);
    const resized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    resized?.observe(list);
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      target.removeEventListener('scroll', schedule);
      window.removeEventListener('resize', schedule);
      resized?.disconnect();
    };
  }, [list, scroller, update]);

  const start = Math.min(range.start, count);
  const end = Math.min(Math.max(range.end, start), count);
  const rows = Math.ceil(count / range.columns);
  const style: CSSProperties =
    range.pitch > 0
      ? {
          paddingTop: (start / range.columns) * range.pitch,
          paddingBottom: Math.max(0, rows - Math.ceil(end / range.columns)) * range.pitch,
        }
      : {};
  const itemProps = useCallback((index: number) => ({ 'aria-posinset': index + 1, 'aria-setsize': count }), [count]);
  return { ref: setList, start, end, style, itemProps };
}
