import * as Menu from '@radix-ui/react-dropdown-menu';
import {
  CalendarOff,
  CircleDashed,
  Cloud,
  CloudFog,
  CloudLightning,
  CloudRain,
  CloudSnow,
  CloudSun,
  HelpCircle,
  MoreVertical,
  Sun,
  UserMinus,
  type LucideIcon,
} from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from '../app/i18n';
import { cn } from '../app/kit';
import { ThemeChip } from '../catalogue';
import { prenomsAPartDuJour } from './adaptation';
import type { EnfantPlanning, PlagePlanifiee } from './records';
import { formatTemperature, libelleMeteo } from './meteo';
import { themesDuJour } from './vuesPlanning';

export interface PrevisionCarte {
  icon: string;
  label: string;
  tempMaxC: number | null;
}

export interface ActionsJour {
  onOpen: (date: string) => void;
  onRegenerate: (date: string) => void;
  onMarkHoliday: (date: string) => void;
  onDuplicate: (date: string) => void;
}

export interface PlanningDayCardProps extends ActionsJour {
  dateIso: string;
  date: Date;
  plages: PlagePlanifiee[] | null;
  estAujourdhui: boolean;
  prevision: PrevisionCarte | null;
  /** The children by id, to name those kept apart from an activity of the day. */
  enfantsParId?: ReadonlyMap<number, EnfantPlanning>;
}

/** The picture of each weather icon key; a missing key is drawn as `ICONE_SANS_PREVISION`. */
export const ICONES_METEO: Readonly<Record<string, LucideIcon>> = {
  sun: Sun,
  'cloud-sun': CloudSun,
  cloud: Cloud,
  'cloud-rain': CloudRain,
  'cloud-snow': CloudSnow,
  'cloud-lightning': CloudLightning,
  'cloud-fog': CloudFog,
  question: HelpCircle,
};

/** A neutral mark where no forecast is known: a sun there would promise fine weather. */
export const ICONE_SANS_PREVISION: LucideIcon = CircleDashed;

const JOURS_COURTS = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'] as const;

export function PlanningDayCard({ dateIso, date, plages, estAujourdhui, prevision, enfantsParId, ...actions }: PlanningDayCardProps) {
  const { t, i18n } = useTranslation();
  const aPart = plages && enfantsParId ? prenomsAPartDuJour(plages, enfantsParId) : [];
  const [menuOuvert, setMenuOuvert] = useState(false);
  const IconeMeteo = (prevision && ICONES_METEO[prevision.icon]) || ICONE_SANS_PREVISION;
  const temperature = prevision?.tempMaxC ?? null;
  const texteMeteo = prevision
    ? temperature !== null
      ? `${libelleMeteo(prevision.label, t)} · ${formatTemperature(temperature, i18n.language)}`
      : libelleMeteo(prevision.label, t)
    : t('planning.meteo.unavailable');

  return (
    <div
      role="button"
      tabIndex={0}
      data-testid={`jour-${dateIso}`}
      onClick={() => actions.onOpen(dateIso)}
      onKeyDown={(e) => {
        if (e.target !== e.currentTarget) return;
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          actions.onOpen(dateIso);
        }
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        setMenuOuvert(true);
      }}
      className={cn(
        'relative flex h-40 flex-col justify-between rounded-2xl border-2 p-3 text-left shadow-soft outline-none',
        'focus-visible:ring-2 focus-visible:ring-ring',
        estAujourdhui ? 'border-primary' : 'border-border',
        plages ? 'bg-card' : 'bg-muted/60',
      )}
    >
      <div className={cn('flex items-baseline gap-2 pr-8', estAujourdhui && 'text-primary')}>
        <span className="text-lg font-bold">
          {date.getDate()}/{date.getMonth() + 1}
        </span>
        <span className="text-sm">{t(`planning.day_short.${JOURS_COURTS[date.getDay()]}`)}</span>
      </div>
      <Menu.Root open={menuOuvert} onOpenChange={setMenuOuvert} modal={false}>
        <Menu.Trigger
          aria-label={t('planning.day.open_actions')}
          onClick={(e) => e.stopPropagation()}
          onKeyDown={(e) => e.stopPropagation()}
          className="absolute top-2 right-2 flex size-9 items-center justify-center rounded-full hover:bg-muted"
        >
          <MoreVertical aria-hidden className="size-4" />
        </Menu.Trigger>
        <Menu.Portal>
          <Menu.Content
            align="end"
            onClick={(e) => e.stopPropagation()}
            className="z-50 min-w-48 rounded-xl border bg-card p-1 shadow-soft"
          >
            {(
              [
                ['planning.day.menu.view_detail', actions.onOpen],
                ['planning.day.menu.regenerate', actions.onRegenerate],
                ['planning.day.menu.mark_holiday', actions.onMarkHoliday],
                ['planning.day.menu.duplicate', actions.onDuplicate],
              ] as const
            ).map(([cle, action]) => (
              <Menu.Item
                key={cle}
                onSelect={() => action(dateIso)}
                // Where the menu opens on the press of a right-click, its release would otherwise
                // choose the item that appeared under the pointer.
                onPointerUp={(e) => e.button === 2 && e.preventDefault()}
                className="cursor-pointer rounded-lg px-3 py-2 text-sm outline-none data-[highlighted]:bg-muted"
              >
                {t(cle)}
              </Menu.Item>
            ))}
          </Menu.Content>
        </Menu.Portal>
      </Menu.Root>
      <div className="flex flex-wrap gap-1">
        {plages && plages.length === 0 && (
          <span className="flex items-center gap-1 text-sm text-muted-foreground">
            <CalendarOff aria-hidden className="size-4" />
            {t('planning.day.holiday')}
          </span>
        )}
        {plages &&
          themesDuJour(plages).map((theme) => <ThemeChip key={theme} theme={theme} />)}
        {!plages && <span className="text-sm italic text-muted-foreground">{t('planning.day.to_plan')}</span>}
      </div>
      {aPart.length > 0 && (
        <span className="flex items-center gap-1 truncate text-xs text-muted-foreground" data-testid="jour-a-part">
          <UserMinus aria-hidden className="size-3.5 shrink-0" />
          <span className="truncate">{t('planning.day.a_part', { prenoms: aPart.join(', ') })}</span>
        </span>
      )}
      <div className="flex items-center gap-1 text-sm text-muted-foreground">
        <IconeMeteo role="img" aria-label={texteMeteo} className="size-4">
          <title>{texteMeteo}</title>
        </IconeMeteo>
        {temperature !== null && <span>{temperature}°</span>}
      </div>
    </div>
  );
}
