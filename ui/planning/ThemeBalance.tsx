import { useTranslation } from '../app/i18n';
import { cn } from '../app/kit';
import type { PlanningDuJour } from './planningRepo';
import { equilibreThemes } from './vuesPlanning';

export function ThemeBalance({ plans }: { plans: readonly PlanningDuJour[] }) {
  const { t } = useTranslation();
  const { total, lignes } = equilibreThemes(plans);
  return (
    <section className="rounded-2xl border bg-card p-4 shadow-soft" data-testid="equilibre-themes">
      <header className="mb-3 flex items-baseline justify-between">
        <h2 className="text-lg font-semibold">{t('planning.theme_balance.title')}</h2>
        <span className="text-sm text-muted-foreground">{t('planning.theme_balance.activity_count', { count: total })}</span>
      </header>
      <ul className="space-y-2">
        {lignes.map(({ id, count, style, largeur }) => (
          <li key={id} className="flex items-center gap-3 text-sm" data-theme={id}>
            <span aria-hidden className={cn('size-2.5 shrink-0 rounded-full', style.dot)} />
            <span className="w-36 shrink-0 truncate">{style.key ? t(style.key) : style.label}</span>
            <span className="h-2 flex-1 overflow-hidden rounded-full bg-muted">
              <span className={cn('block h-full rounded-full', style.bar)} style={{ width: `${largeur}%` }} />
            </span>
            {count === 0 ? (
              <span title={t('planning.theme_balance.never_tooltip')} className="rounded-full bg-muted px-2 py-0.5 text-xs text-muted-foreground">
                {t('planning.theme_balance.never')}
              </span>
            ) : (
              <span className="w-8 text-right tabular-nums">{count}</span>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
