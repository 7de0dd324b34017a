import type { CSSProperties } from 'react';
import { useTranslation } from '../app/i18n';
import { cn } from '../app/kit';
import { JOURS_LUNDI_DIMANCHE, presenceDemiJournee, type DemiJournees } from './enfant';
import { phrasePresence } from './presence';

interface PresenceProps {
  jours: string[];
  demiJournees: DemiJournees;
}

/** A row of seven dots, one per weekday: full, top half, bottom half or empty. */
export function PresenceDots({ jours, demiJournees, style }: PresenceProps & { style?: CSSProperties }) {
  const { t } = useTranslation();
  const enfant = { jours_presence: jours, demi_journees: demiJournees };
  return (
    <div className="flex gap-1" style={style}>
      {JOURS_LUNDI_DIMANCHE.map((jour) => {
        const demi = presenceDemiJournee(enfant, jour);
        const kind = !demi ? 'absent' : demi.matin && demi.aprem ? 'journee' : demi.matin ? 'matin' : 'aprem';
        const label = t(`enfants.presence.dot.${kind}`, { jour: t(`common.day.${jour}`) });
        return (
          <span
            key={jour}
            role="img"
            aria-label={label}
            title={label}
            data-presence={kind}
            className={cn(
              'flex size-6 items-center justify-center rounded-full border-2 text-xs font-bold',
              kind === 'journee' && 'border-primary bg-primary text-primary-foreground',
              kind === 'matin' && 'border-primary bg-gradient-to-b from-primary to-transparent text-foreground',
              kind === 'aprem' && 'border-primary bg-gradient-to-t from-primary to-transparent text-foreground',
              kind === 'absent' && 'border-muted-foreground/40 text-muted-foreground',
            )}
          >
            <span aria-hidden="true">{t(`enfants.presence.lettre.${jour}`)}</span>
          </span>
        );
      })}
    </div>
  );
}

/** The presence as one sentence. */
export function PresenceText({ jours, demiJournees }: PresenceProps) {
  const { t } = useTranslation();
  return <>{phrasePresence({ jours, demiJournees }, t)}</>;
}
