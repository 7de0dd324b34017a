// @vitest-environment jsdom
// The window of a long list, on a laid-out page imitated here (the test DOM has no layout): rows of
// 50 pixels, a list starting 100 pixels down a page seen 500 pixels high. Without layout, the
// first page of items is drawn.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useWindowedList } from './windowedList';

const ROW = 50;
const LIST_TOP = 100;
const VIEW = 500;
let layout = false;

function List({ count, columns = 1 }: { count: number; columns?: number }) {
  const list = useWindowedList<HTMLUListElement>({ count, overscan: 2, firstPage: 20 });
  const grid = columns > 1 ? { display: 'grid', gridTemplateColumns: Array(columns).fill('100px').join(' ') } : {};
  return (
    <ul ref={list.ref} style={{ ...grid, ...list.style }} data-columns={columns}>
      {Array.from({ length: list.end - list.start }, (_, i) => (
        <li key={list.start + i} {...list.itemProps(list.start + i)}>
          item {list.start + i + 1}
        </li>
      ))}
    </ul>
  );
}

const descriptors = new Map<string, PropertyDescriptor | undefined>();
function fake(proto: object, name: string, get: (this: HTMLElement) => number) {
  descriptors.set(name, Object.getOwnPropertyDescriptor(proto, name));
  Object.defineProperty(proto, name, { configurable: true, get() { return layout ? get.call(this) : 0; } });
}

/** The row of an item, from its place in the list. */
function rowOf(el: HTMLElement): number {
  const columns = Number(el.parentElement?.dataset.columns ?? 1);
  return Math.floor((Number(el.getAttribute('aria-posinset')) - 1) / columns);
}

beforeEach(() => {
  layout = true;
  fake(HTMLElement.prototype, 'offsetTop', function () { return rowOf(this) * ROW; });
  fake(HTMLElement.prototype, 'offsetHeight', function () { return this.tagName === 'LI' ? ROW : 0; });
  fake(HTMLElement.prototype, 'clientWidth', () => 800);
  Element.prototype.getBoundingClientRect = function () {
    const top = this.tagName === 'UL' ? LIST_TOP - window.scrollY : 0;
    return { top, bottom: top, left: 0, right: 0, width: 0, height: 0, x: 0, y: top, toJSON: () => ({}) };
  };
  Object.defineProperty(window, 'innerHeight', { configurable: true, value: VIEW });
});

afterEach(() => {
  cleanup();
  for (const [name, descriptor] of descriptors) {
    if (descriptor) Object.defineProperty(HTMLElement.prototype, name, descriptor);
    else delete (HTMLElement.prototype as unknown as Record<string, unknown>)[name];
  }
  window.scrollY = 0;
});

async function scrollTo(y: number) {
  await act(async () => {
    window.scrollY = y;
    window.dispatchEvent(new Event('scroll'));
    await new Promise((done) => requestAnimationFrame(() => done(null)));
  });
}

const drawn = (container: HTMLElement) => [...container.querySelectorAll('li')].map((li) => Number(li.getAttribute('aria-posinset')));

describe('a long list draws the rows near the screen', () => {
  it.each([
    // scroll, columns, first and last items drawn, padding above and below
    [0, 1, 1, 11, 0, 289 * ROW],
    [1000, 1, 17, 31, 16 * ROW, 269 * ROW],
    [14_600, 1, 289, 300, 288 * ROW, 0],
    [0, 4, 1, 44, 0, 64 * ROW],
    [1000, 4, 65, 124, 16 * ROW, 44 * ROW],
  ])('scrolled to %i px in %i column(s): items %i to %i, padding %i and %i', async (y, columns, first, last, above, below) => {
    const { container } = render(<List count={300} columns={columns} />);
    await scrollTo(y);
    const items = drawn(container);
    expect([items[0], items.at(-1)]).toEqual([first, last]);
    expect(items).toHaveLength(last - first + 1);
    const list = container.querySelector('ul')!;
    expect([list.style.paddingTop, list.style.paddingBottom]).toEqual([`${above}px`, `${below}px`]);
    // Every item tells assistive technology its place in the whole list.
    expect(container.querySelector('li')!.getAttribute('aria-setsize')).toBe('300');
  });

  it('a short list is drawn whole, and a list without layout shows its first page', async () => {
    expect(drawn(render(<List count={6} />).container)).toEqual([1, 2, 3, 4, 5, 6]);
    layout = false;
    const { container } = render(<List count={300} />);
    await scrollTo(5000);
    expect(drawn(container)).toEqual(Array.from({ length: 20 }, (_, i) => i + 1));
  });
});
