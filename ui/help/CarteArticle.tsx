import { ArrowRight } from 'lucide-react';
import { Link } from 'react-router';
import { useTranslation } from '../app/i18n';
import { cn } from '../app/kit';
import type { ArticleAide } from './content';

/** One article on the index: the whole card leads to the article page. */
export function CarteArticle({ article }: { article: ArticleAide }) {
  const { t } = useTranslation();
  return (
    <Link
      to={`/aide/${article.id}`}
      className={cn(
        'group flex w-full flex-col gap-2 rounded-2xl border bg-card p-5 text-card-foreground shadow-soft transition-shadow',
        'hover:shadow-lifted focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background',
      )}
    >
      <h3 className="text-lg font-bold tracking-tight text-primary">{article.title}</h3>
      <p className="text-base text-muted-foreground">{article.excerpt}</p>
      <span className="mt-auto inline-flex items-center gap-1.5 pt-1 text-sm font-semibold text-accent">
        {t('aide.article.read')}
        <ArrowRight aria-hidden="true" className="size-4 transition-transform group-hover:translate-x-0.5" />
      </span>
    </Link>
  );
}
