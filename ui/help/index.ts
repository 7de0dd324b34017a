import { lazyPage } from '../app/kit';
export {
  ARTICLES_AIDE,
  CATEGORIES_AIDE,
  articlesAide,
  categoriesAide,
  langueAide,
  type ArticleAide,
  type BlocArticle,
  type CategorieAide,
  type LangueAide,
  type LienAide,
} from './content';
export { normaliserRecherche, searchArticles, tokensRecherche } from './search';
export const AideArticlePage = lazyPage(() => import('./AideArticlePage'), (m) => m.AideArticlePage);
export const AideIndexPage = lazyPage(() => import('./AideIndexPage'), (m) => m.AideIndexPage);
export { CarteArticle } from './CarteArticle';
export { setPageExists } from './pageExists';
