import { useTranslation } from '../app/i18n';
import { toIsoDate } from '../app/dates';
import type { MeteoJour } from './meteo';
import type { PlanningDuJour } from './planningRepo';
import type { EnfantPlanning } from './records';
import { PlanningDayCard, type ActionsJour } from './PlanningDayCard';
import { semainesDeLaPeriode } from './vuesPlanning';

export interface PlanningWeekGridProps extends ActionsJour {
  debut: Date;
  nombreJours: number;
  plansParDate: ReadonlyMap<string, PlanningDuJour>;
  meteoParDate: ReadonlyMap<string, MeteoJour>;
  /** The children by id, to name those kept apart from an activity. */
  enfantsParId?: ReadonlyMap<number, EnfantPlanning>;
}

const COLONNES = ['monday', 'tuesday', 'wednesday', 'thursday', 'friday'] as const;

export function PlanningWeekGrid({ debut, nombreJours, plansParDate, meteoParDate, enfantsParId, ...actions }: PlanningWeekGridProps) {
  const { t } = useTranslation();
  const aujourdhui = toIsoDate(new Date());
  return (
    <div className="space-y-3" data-testid="planning-grille">
      <div className="grid grid-cols-5 gap-3 text-center text-sm font-semibold text-muted-foreground">
        {COLONNES.map((jour) => (
          <div key={jour}>{t(`planning.day.${jour}`)}</div>
        ))}
      </div>
      {semainesDeLaPeriode(debut, nombreJours).map((semaine) => (
        <div key={semaine[0].iso} className="grid grid-cols-5 gap-3" data-testid="planning-semaine">
          {semaine.map((jour) => {
            if (!jour.dansPeriode) {
              return (
                <div
                  key={jour.iso}
                  aria-hidden="true"
                  data-testid="jour-hors-periode"
                  className="h-40 rounded-2xl border-2 border-dashed border-border"
                />
              );
            }
            const meteo = meteoParDate.get(jour.iso);
            return (
              <PlanningDayCard
                key={jour.iso}
                dateIso={jour.iso}
                date={jour.date}
                plages={plansParDate.get(jour.iso)?.jour.plages ?? null}
                estAujourdhui={jour.iso === aujourdhui}
                prevision={meteo ? { icon: meteo.icon, label: meteo.label, tempMaxC: meteo.tempMaxC } : null}
                enfantsParId={enfantsParId}
                {...actions}
              />
            );
          })}
        </div>
      ))}
    </div>
  );
}
