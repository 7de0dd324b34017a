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
export { AideArticlePage } from './AideArticlePage';
export { AideIndexPage } from './AideIndexPage';
export { CarteArticle } from './CarteArticle';
export { setPageExists } from './pageExists';
