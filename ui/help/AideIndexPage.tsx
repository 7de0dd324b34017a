import { Search } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Card } from '../app/kit';
import { CarteArticle } from './CarteArticle';
import { articlesAide, categoriesAide, type ArticleAide } from './content';
import { searchArticles } from './search';

/** The help index: every article by category, or the results of the search as it is typed. */
export function AideIndexPage() {
  const { t, i18n } = useTranslation();
  const [requete, setRequete] = useState('');
  const articles = articlesAide(i18n.language);
  const categories = categoriesAide(i18n.language);
  const enRecherche = requete.trim() !== '';
  const resultats = useMemo(() => searchArticles(requete, articles), [requete, articles]);

  return (
    <div className="flex flex-col gap-8">
      <header className="flex flex-col gap-2">
        <h1 className="text-3xl font-bold tracking-tight text-primary">{t('aide.page.title')}</h1>
        <p className="max-w-3xl text-base text-muted-foreground">{t('aide.page.subtitle')}</p>
      </header>

      <div className="relative max-w-3xl">
        <Search
          aria-hidden="true"
          className="pointer-events-none absolute top-1/2 left-4 size-5 -translate-y-1/2 text-muted-foreground"
        />
        <input
          type="search"
          value={requete}
          onChange={(e) => setRequete(e.target.value)}
          placeholder={t('aide.search.placeholder')}
          aria-label={t('aide.search.placeholder')}
          className="h-12 w-full rounded-2xl border-2 border-input bg-card pr-4 pl-12 text-base text-foreground placeholder:text-muted-foreground focus-visible:border-ring focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background"
        />
      </div>

      {!enRecherche ? (
        categories.map((categorie) => {
          const siens = articles.filter((a) => a.categorie === categorie.id);
          if (siens.length === 0) return null;
          return (
            <section key={categorie.id} aria-labelledby={`aide-cat-${categorie.id}`} className="flex flex-col gap-4">
              <h2 id={`aide-cat-${categorie.id}`} className="flex items-center gap-2 text-xl font-bold tracking-tight">
                <span aria-hidden="true">{categorie.emoji}</span>
                {categorie.label}
              </h2>
              <GrilleArticles articles={siens} />
            </section>
          );
        })
      ) : resultats.length === 0 ? (
        <Card className="flex flex-col gap-2 text-center">
          <p className="text-base font-semibold">{t('aide.search.empty')}</p>
          <p className="text-sm text-muted-foreground">{t('aide.search.empty.hint')}</p>
        </Card>
      ) : (
        <section className="flex flex-col gap-4">
          <p aria-live="polite" className="text-sm font-semibold text-muted-foreground">
            {t('aide.search.results-count', { n: resultats.length })}
          </p>
          <GrilleArticles articles={resultats} />
        </section>
      )}
    </div>
  );
}

function GrilleArticles({ articles }: { articles: ArticleAide[] }) {
  return (
    <ul className="grid grid-cols-1 gap-4 md:grid-cols-2">
      {articles.map((article) => (
        <li key={article.id} className="flex">
          <CarteArticle article={article} />
        </li>
      ))}
    </ul>
  );
}
