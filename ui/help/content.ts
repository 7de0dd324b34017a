// The help centre's articles and categories, one content set per interface language. The texts
// live in data/help/<language>.json and are bundled with the interface: no storage, no loading.
import de from '../../data/help/de.json';
import en from '../../data/help/en.json';
import es from '../../data/help/es.json';
import fr from '../../data/help/fr.json';

export interface CategorieAide {
  id: string;
  label: string;
  emoji: string;
}

export type BlocArticle =
  | { type: 'p'; text: string }
  | { type: 'ul'; items: string[] }
  | { type: 'ol'; items: string[] }
  | { type: 'callout'; tone: 'info' | 'ok' | 'warn'; text: string };

export interface LienAide {
  label: string;
  /** A route of the application. */
  to: string;
}

export interface ArticleAide {
  /** Lower-case slug, unique; the article page's address is /aide/ followed by it. */
  id: string;
  title: string;
  categorie: string;
  /** Lower case; searched after folding, so accents make no difference. */
  keywords: string[];
  excerpt: string;
  blocs: BlocArticle[];
  related: LienAide[];
}

export type LangueAide = 'fr' | 'en' | 'es' | 'de';

interface ContenuAide {
  categories: CategorieAide[];
  articles: ArticleAide[];
}

// JSON imports type `type` and `tone` as plain strings; the content test holds them to the union.
const CONTENUS: Record<LangueAide, ContenuAide> = {
  fr: fr as ContenuAide,
  en: en as ContenuAide,
  es: es as ContenuAide,
  de: de as ContenuAide,
};

export const CATEGORIES_AIDE: Record<LangueAide, CategorieAide[]> = {
  fr: CONTENUS.fr.categories,
  en: CONTENUS.en.categories,
  es: CONTENUS.es.categories,
  de: CONTENUS.de.categories,
};

export const ARTICLES_AIDE: Record<LangueAide, ArticleAide[]> = {
  fr: CONTENUS.fr.articles,
  en: CONTENUS.en.articles,
  es: CONTENUS.es.articles,
  de: CONTENUS.de.articles,
};

/**
 * The content language for an interface language code: its part before the first "-" when that
 * part is exactly one of the four (so "de-DE" gives "de", while "EN" and "it" give French).
 */
export function langueAide(code?: string | null): LangueAide {
  const part = (code ?? 'fr').split('-')[0];
  return part === 'fr' || part === 'en' || part === 'es' || part === 'de' ? part : 'fr';
}

export function articlesAide(code?: string | null): ArticleAide[] {
  return ARTICLES_AIDE[langueAide(code)];
}

export function categoriesAide(code?: string | null): CategorieAide[] {
  return CATEGORIES_AIDE[langueAide(code)];
}
