// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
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
    render(
      <Suspense fallback={<p>loading</p>}>
        <Page name="today" />
      </Suspense>,
    );
    expect(await screen.findByText('page today')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

});
