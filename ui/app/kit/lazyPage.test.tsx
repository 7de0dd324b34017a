// @vitest-environment jsdom
import { act, cleanup, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { lazyPage } from './lazyPage';

afterEach(cleanup);

describe('lazyPage', () => {
  it('reads the page module once, whether the boot preloads it or the route shows it first', async () => {
    const load = vi.fn(async () => ({ Page: ({ name }: { name: string }) => <p>page {name}</p> }));
    const Page = lazyPage(load, (m) => m.Page);
    expect(load).not.toHaveBeenCalled();

    await Promise.all([Page.preload(), Page.preload()]);
    // Read beforehand, it renders at once: the frame's loading line never shows.
    render(
      <Suspense fallback={<p>loading</p>}>
        <Page name="today" />
      </Suspense>,
    );
    expect(screen.getByText('page today')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('suspends a page not read yet until its code arrives', async () => {
    let arrive: (module: { Page: () => React.JSX.Element }) => void = () => {};
    const Page = lazyPage(() => new Promise<{ Page: () => React.JSX.Element }>((ok) => (arrive = ok)), (m) => m.Page);
    // Suspending, the render must be awaited for React to come back to it.
    await act(async () => {
      render(
        <Suspense fallback={<p>loading</p>}>
          <Page />
        </Suspense>,
      );
    });
    expect(screen.getByText('loading')).toBeTruthy();
    await act(async () => arrive({ Page: () => <p>arrived</p> }));
    expect(await screen.findByText('arrived')).toBeTruthy();
  });
});
