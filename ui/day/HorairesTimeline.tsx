import { Plus } from 'lucide-react';
import { useMemo } from 'react';
import { formatHeurePile } from '../app/dates';
import { useTranslation } from '../app/i18n';
import { Button, Card, cn } from '../app/kit';
import { findOverlaps } from './heures';
import { PlageCard } from './PlageCard';
import type { Plage } from './profilsJournee';
import { DERNIERE_HEURE, HAUTEUR_PISTE, HEURES, PREMIERE_HEURE, PX_PAR_HEURE, placeBloc } from './timeline';

export interface HorairesTimelineProps {
  plages: Plage[];
  onPlageClick: (plage: Plage) => void;
  onAddPlage: () => void;
}

export function HorairesTimeline({ plages, onPlageClick, onAddPlage }: HorairesTimelineProps) {
  const { t, i18n } = useTranslation();
  const overlapping = useMemo(() => findOverlaps(plages), [plages]);
  return (
    <Card className="flex flex-col gap-6">
      <div className="flex gap-3 py-3">
        <div aria-hidden="true" className="relative w-12 shrink-0" style={{ height: HAUTEUR_PISTE }}>
          {HEURES.map((heure) => (
            <span
              key={heure}
              className="absolute right-0 -translate-y-1/2 text-sm text-muted-foreground"
              style={{ top: (heure - PREMIERE_HEURE) * PX_PAR_HEURE }}
            >
              {formatHeurePile(heure, i18n.language)}
            </span>
          ))}
        </div>
        <div className="relative flex-1" style={{ height: HAUTEUR_PISTE }} data-testid="horaires-piste">
          {HEURES.map((heure) => (
            <div
              key={heure}
              aria-hidden="true"
              className={cn(
                'absolute inset-x-0 border-t',
                heure === PREMIERE_HEURE || heure === DERNIERE_HEURE ? 'border-border' : 'border-border/50',
              )}
              style={{ top: (heure - PREMIERE_HEURE) * PX_PAR_HEURE }}
            />
          ))}
          <ul>
            {plages.map((plage) => {
              const { top, height } = placeBloc(plage);
              return (
                <li
                  key={plage.id}
                  className="absolute inset-x-1 rounded-xl bg-card transition-[top,height] duration-200 ease-out motion-reduce:transition-none"
                  style={{ top, height }}
                >
                  <PlageCard
                    plage={plage}
                    heightPx={height}
                    overlapping={overlapping.has(plage.id)}
                    onClick={() => onPlageClick(plage)}
                  />
                </li>
              );
            })}
          </ul>
        </div>
      </div>
      <Button type="button" variant="secondary" className="self-center" icon={<Plus aria-hidden="true" className="size-5" />} onClick={onAddPlage}>
        {t('reglages.horaires.timeline.btn.add')}
      </Button>
    </Card>
  );
}
