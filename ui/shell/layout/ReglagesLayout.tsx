import { Suspense } from 'react';
import { NavLink, Outlet } from 'react-router';
import { useTranslation } from '../../app/i18n';
import { cn } from '../../app/kit';
import { SETTINGS_SECTIONS, settingsLabelKey } from './navigation';
import { PageLoading } from './PageLoading';

export function ReglagesLayout() {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6">
      <h1 className="text-3xl font-bold tracking-tight text-primary">{t('reglages.layout.title')}</h1>
      <div className="grid grid-cols-1 gap-8 md:grid-cols-[220px_1fr]">
        {/* Held beside the section while it scrolls, but never taller than the window: on a low
            screen the list scrolls itself, so its last entries stay within reach. The padding
            keeps the focus ring inside the scrolled box. */}
        <nav
          aria-label={t('reglages.layout.nav.aria')}
          className="flex flex-col gap-1 self-start md:sticky md:top-8 md:-m-1 md:max-h-[calc(100vh-4rem)] md:overflow-y-auto md:p-1"
        >
          {SETTINGS_SECTIONS.map((to) => (
            <NavLink
              key={to}
              to={to}
              className={({ isActive }) =>
                cn(
                  'flex h-12 items-center border-l-4 px-4 text-base transition-colors',
                  'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background',
                  isActive
                    ? 'border-accent bg-primary/10 font-semibold text-primary'
                    : 'border-transparent text-muted-foreground hover:bg-nav-hover hover:text-foreground',
                )
              }
            >
              {t(settingsLabelKey(to))}
            </NavLink>
          ))}
        </nav>
        <div className="min-w-0">
          <Suspense fallback={<PageLoading />}>
            <Outlet />
          </Suspense>
        </div>
      </div>
    </div>
  );
}
