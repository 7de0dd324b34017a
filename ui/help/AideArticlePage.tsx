import { ArrowLeft, ArrowRight, CircleCheck, Info, TriangleAlert, type LucideIcon } from 'lucide-react';
import { Link, useNavigate, useParams } from 'react-router';
import { useTranslation } from '../app/i18n';
import { Button, buttonClasses, cn } from '../app/kit';
import { articlesAide, categoriesAide, type BlocArticle, type LienAide } from './content';
import { leadsToPage } from './pageExists';

/** One help article in the interface language, or the way back when the id is unknown. */
export function AideArticlePage() {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const { articleId } = useParams();
  const article = articlesAide(i18n.language).find((a) => a.id === articleId);

  if (!article) {
    return (
      <div className="flex flex-col items-start gap-4">
        <p className="text-base">{t('aide.article.not-found')}</p>
        <Button variant="ghost" onClick={() => navigate('/aide')}>
          {t('aide.article.back')}
        </Button>
      </div>
    );
  }

  const categorie = categoriesAide(i18n.language).find((c) => c.id === article.categorie);
  return (
    <article className="mx-auto flex max-w-3xl flex-col gap-5">
      <Link
        to="/aide"
        className="inline-flex items-center gap-1.5 self-start rounded-lg text-sm font-semibold text-primary hover:underline focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
      >
        <ArrowLeft aria-hidden="true" className="size-4" />
        {t('aide.page.title')}
      </Link>
      {categorie && (
        <p className="text-xs font-semibold tracking-wider text-muted-foreground uppercase">
          <span aria-hidden="true">{categorie.emoji}</span> {categorie.label}
        </p>
      )}
      <h1 className="text-3xl font-bold tracking-tight text-primary">{article.title}</h1>
      <div className="flex flex-col gap-4">
        {article.blocs.map((bloc, i) => (
          <Bloc key={i} bloc={bloc} />
        ))}
      </div>
      {article.related.length > 0 && (
        <section className="mt-4 flex flex-col gap-3 border-t pt-6" aria-labelledby="aide-related">
          <h2 id="aide-related" className="text-lg font-bold tracking-tight">
            {t('aide.article.related')}
          </h2>
          <div className="flex flex-wrap gap-3">
            {article.related.map((lien) => (
              <LienConnexe key={`${lien.to}|${lien.label}`} lien={lien} />
            ))}
          </div>
        </section>
      )}
    </article>
  );
}

/** A related screen as a link; as plain text while that screen is not in the program yet. */
function LienConnexe({ lien }: { lien: LienAide }) {
  if (!leadsToPage(lien.to)) {
    return (
      <span data-lien-absent className="inline-flex h-10 items-center rounded-xl border-2 border-dashed border-border px-4 text-sm text-muted-foreground">
        {lien.label}
      </span>
    );
  }
  return (
    <Link to={lien.to} className={buttonClasses('secondary', 'sm')}>
      {lien.label}
      <ArrowRight aria-hidden="true" className="size-4" />
    </Link>
  );
}

const TONS: Record<'info' | 'ok' | 'warn', { icon: LucideIcon; box: string; disc: string }> = {
  info: { icon: Info, box: 'border-primary bg-primary/5', disc: 'bg-primary text-primary-foreground' },
  ok: { icon: CircleCheck, box: 'border-success bg-success/10', disc: 'bg-success text-success-foreground' },
  warn: { icon: TriangleAlert, box: 'border-warning bg-warning/15', disc: 'bg-warning text-warning-foreground' },
};

function Bloc({ bloc }: { bloc: BlocArticle }) {
  switch (bloc.type) {
    case 'p':
      return <p className="text-base leading-relaxed">{bloc.text}</p>;
    case 'ul':
      return (
        <ul className="flex list-disc flex-col gap-1.5 pl-6 text-base leading-relaxed">
          {bloc.items.map((item, i) => (
            <li key={i}>{item}</li>
          ))}
        </ul>
      );
    case 'ol':
      return (
        <ol className="flex list-decimal flex-col gap-1.5 pl-6 text-base leading-relaxed">
          {bloc.items.map((item, i) => (
            <li key={i}>{item}</li>
          ))}
        </ol>
      );
    case 'callout': {
      // An unknown tone is drawn as information rather than dropped.
      const cle = bloc.tone in TONS ? bloc.tone : 'info';
      const ton = TONS[cle];
      const Icone = ton.icon;
      return (
        <div role="note" data-tone={cle} className={cn('flex gap-3 rounded-2xl border-l-4 p-4', ton.box)}>
          <span className={cn('flex size-7 shrink-0 items-center justify-center rounded-full', ton.disc)}>
            <Icone aria-hidden="true" className="size-4" />
          </span>
          <p className="text-base leading-relaxed">{bloc.text}</p>
        </div>
      );
    }
    default:
      return null;
  }
}
