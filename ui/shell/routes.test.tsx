// @vitest-environment jsdom
import type { ComponentType } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { lazyPage } from '../app/kit';
import { NotFoundPage } from './layout/NotFoundPage';
import { leadsToPage, preloadPages } from './routes';

describe('leadsToPage', () => {
  // A small table in the shape of the program's: a frame, a page, a screen still to come, the
  // settings with their own catch-all left to the frame's.
  const Page = () => null;
  const table = [
    {
      element: <Page />,
      children: [
        { path: '/enfants', element: <Page /> },
        { path: '/enfants/:id', element: <Page /> },
        { path: '/', element: <NotFoundPage /> },
        { path: '/reglages', element: <Page />, children: [{ path: 'profil', element: <Page /> }] },
        { path: '*', element: <NotFoundPage /> },
      ],
    },
  ];
  it.each([
    ['/enfants', true],
    ['/enfants/12', true],
    ['/reglages/profil', true],
    ['/reglages/profil?x=1#haut', true],
    ['/', false],
    ['/reglages/inconnu', false],
    ['/xyz', false],
  ])('%s → %s', (path, page) => {
    expect(leadsToPage(path, table)).toBe(page);
  });

  it('reads the program\'s own table: the children list is a page, an unknown path is not', () => {
    expect(leadsToPage('/enfants')).toBe(true);
    expect(leadsToPage('/pas-une-page')).toBe(false);
  });
});

describe('preloadPages', () => {
  it('reads the code of the pages a path shows, and only theirs; a page that cannot be read does not stop it', async () => {
    const Frame = () => null;
    const reads: string[] = [];
    const page = (name: string, fails = false) =>
      lazyPage(
        () => (reads.push(name), fails ? Promise.reject(new Error('gone')) : Promise.resolve({ P: () => null })),
        (m) => m.P,
      );
    const Today = page('today');
    const Settings = page('settings frame');
    const Profile = page('profile', true);
    // A page whose route hands it panels read on demand: they are part of what the path shows.
    const ChildPage: ComponentType<{ Panel: unknown; title: string }> = () => null;
    const Child = lazyPage(() => (reads.push('child'), Promise.resolve({ ChildPage })), (m) => m.ChildPage);
    const Reports = page('reports panel');
    const table = [
      {
        element: <Frame />,
        children: [
          { path: '/', element: <Today /> },
          { path: '/reglages', element: <Settings />, children: [{ path: 'profil', element: <Profile /> }] },
          { path: '/enfants/:id', element: <Child Panel={Reports} title="fiche" /> },
        ],
      },
    ];
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await preloadPages('/reglages/profil', table);
    expect(reads).toEqual(['settings frame', 'profile']);
    expect(warn).toHaveBeenCalledOnce();
    await preloadPages('/nulle-part', table);
    expect(reads).toHaveLength(2);
    await preloadPages('/enfants/3', table);
    expect(reads.slice(2)).toEqual(['child', 'reports panel']);
    warn.mockRestore();
  });
});
