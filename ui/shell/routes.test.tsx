// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { NotFoundPage } from './layout/NotFoundPage';
import { leadsToPage } from './routes';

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
