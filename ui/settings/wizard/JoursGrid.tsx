import { useTranslation } from '../../app/i18n';
import { cn } from '../../app/kit';
import { JOURS_LUNDI_DIMANCHE, type JourSemaine } from '../../app/dates';
import { estTravaille, type DemiJourneeTravail, type JoursTravail } from '../../profile';

/** Seven day cards with a morning and an afternoon toggle each, as the wizard and the profile page show them. */
export function JoursGrid({
  jours,
  labels,
  onToggle,
}: {
  jours: JoursTravail;
  labels: Record<keyof DemiJourneeTravail, string>;
  onToggle: (jour: JourSemaine, moitie: keyof DemiJourneeTravail) => void;
}) {
  const { t } = useTranslation();
  // As many columns as the room the grid is given can hold (a wizard step, or a settings card
  // beside the settings list), never by the window's width: the longest half-day label
  // ("Nachmittag") must fit its button.
  return (
    <div className="grid grid-cols-[repeat(auto-fill,minmax(7.5rem,1fr))] gap-3">
      {JOURS_LUNDI_DIMANCHE.map((jour) => (
        <div
          key={jour}
          role="group"
          aria-label={t(`common.day.${jour}`)}
          data-worked={estTravaille(jours[jour]) || undefined}
          className={cn(
            'flex min-w-0 flex-col gap-2 rounded-2xl border-2 p-2',
            estTravaille(jours[jour]) ? 'border-primary bg-primary/10' : 'border-border bg-card',
          )}
        >
          <span className="text-center text-sm font-semibold break-words">{t(`common.day.${jour}`)}</span>
          {(['matin', 'aprem'] as const).map((moitie) => (
            <button
              key={moitie}
              type="button"
              aria-pressed={jours[jour]?.[moitie] === true}
              onClick={() => onToggle(jour, moitie)}
              className={cn(
                'min-h-10 rounded-xl border px-1 py-1 text-sm font-medium break-words transition-colors',
                'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2',
                jours[jour]?.[moitie] ? 'border-primary bg-primary text-primary-foreground' : 'bg-card hover:bg-muted',
              )}
            >
              {labels[moitie]}
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}

