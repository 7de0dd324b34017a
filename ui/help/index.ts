import { lazyPage } from '../app/kit';
export const AideArticlePage = lazyPage(() => import('./AideArticlePage'), (m) => m.AideArticlePage);
export const AideIndexPage = lazyPage(() => import('./AideIndexPage'), (m) => m.AideIndexPage);
export { setPageExists } from './pageExists';
