import { NavLink } from 'react-router';
import { useTranslation } from '../../app/i18n';
import { cn } from '../../app/kit';
import { MAIN_NAVIGATION } from './navigation';

export function MainNavigation({ onNavigate }: { onNavigate?: () => void }) {
  const { t } = useTranslation();
  return (
    <nav aria-label={t('nav.aria.mainNavigation')} className="flex flex-col gap-1">
      {MAIN_NAVIGATION.map(({ to, labelKey, icon: Icon }) => (
        <NavLink
          key={to}
          to={to}
          // "/" would otherwise be active on every path.
          end={to === '/'}
          onClick={onNavigate}
          className={({ isActive }) =>
            cn(
              'flex h-14 items-center gap-3 border-l-4 px-4 text-base transition-colors',
              'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-card',
              isActive
                ? 'border-accent bg-primary font-semibold text-primary-foreground'
                : 'border-transparent text-muted-foreground hover:bg-nav-hover hover:text-foreground',
            )
          }
        >
          <Icon aria-hidden="true" className="size-6 shrink-0" />
          {t(labelKey)}
        </NavLink>
      ))}
    </nav>
  );
}
