// Accent-insensitive search over the help articles: the query and the article texts are folded
// the same way, then each query word earns points where it appears.
import type { ArticleAide } from './content';

const COMBINING_MARKS = /[\u0300-\u036f]/g;

/** Folded form: no accents, ligatures spelled out, lower case ("Œuf à Noël" → "oeuf a noel"). */
export function normaliserRecherche(texte: string): string {
  return texte
    .normalize('NFD')
    .replace(COMBINING_MARKS, '')
    .replace(/[œŒ]/g, 'oe')
    .replace(/[æÆ]/g, 'ae')
    .toLowerCase();
}

/** The query's words: folded, cut at anything but a-z and 0-9, one-letter pieces dropped. */
export function tokensRecherche(requete: string): string[] {
  return normaliserRecherche(requete)
    .split(/[^a-z0-9]+/)
    .filter((piece) => piece.length > 1);
}

const POINTS = { title: 10, keyword: 5, excerpt: 2 } as const;

/**
 * Points of one article for the tokens: a plain substring test, so the start of a word
 * ("sauvegard") matches the whole word; a token given twice counts twice.
 */
export function scoreArticle(article: ArticleAide, tokens: readonly string[]): number {
  const title = normaliserRecherche(article.title);
  const keywords = article.keywords.map(normaliserRecherche);
  const excerpt = normaliserRecherche(article.excerpt);
  let score = 0;
  for (const token of tokens) {
    if (title.includes(token)) score += POINTS.title;
    if (keywords.some((k) => k.includes(token))) score += POINTS.keyword;
    if (excerpt.includes(token)) score += POINTS.excerpt;
  }
  return score;
}

/**
 * The articles matching the query, best first; equal scores keep list order. A query without
 * any token (blank, or a single letter) returns the whole list as it is.
 */
export function searchArticles(requete: string, articles: readonly ArticleAide[]): ArticleAide[] {
  const tokens = tokensRecherche(requete);
  if (tokens.length === 0) return [...articles];
  return articles
    .map((article) => ({ article, score: scoreArticle(article, tokens) }))
    .filter((r) => r.score > 0)
    .sort((a, b) => b.score - a.score) // Array.prototype.sort is stable
    .map((r) => r.article);
}
