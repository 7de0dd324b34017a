import { useTranslation } from '../app/i18n';
import { cn } from '../app/kit';
import { JOURS_LUNDI_DIMANCHE, type DemiJournee, type DemiJournees } from './enfant';
import { basculerDemiJournee, etatDuJour, type Presence } from './presence';

export interface PresenceEditorProps {
  jours: string[];
  demiJournees: DemiJournees;
  onChange: (presence: Presence) => void;
}

/** Seven day cards, each with a morning and an afternoon toggle. */
export function PresenceEditor({ jours, demiJournees, onChange }: PresenceEditorProps) {
  const { t } = useTranslation();
  const presence = { jours, demiJournees };
  return (
    // Columns follow the room the editor has (a page section or a dialog), not the window.
    <div className="@container">
      <div className="grid grid-cols-1 gap-3 @sm:grid-cols-2 @xl:grid-cols-3 @3xl:grid-cols-4">
        {JOURS_LUNDI_DIMANCHE.map((jour) => {
          const etat = etatDuJour(presence, jour);
          const nom = t(`common.day.${jour}`);
          const toggle = (moitie: keyof DemiJournee) => onChange(basculerDemiJournee(presence, jour, moitie));
          return (
            <div
              key={jour}
              data-jour={jour}
              className={cn(
                'flex flex-col gap-2 rounded-2xl border-2 p-3',
                etat.matin || etat.aprem ? 'border-primary bg-primary/5' : 'border-border bg-card',
              )}
            >
              <span className="font-semibold">{nom}</span>
              <div className="flex gap-2">
                <HalfToggle pressed={etat.matin} label={t('enfants.sections.matin')} aria={t('enfants.sections.matin_aria', { jour: nom })} onToggle={() => toggle('matin')} />
                <HalfToggle pressed={etat.aprem} label={t('enfants.sections.aprem')} aria={t('enfants.sections.aprem_aria', { jour: nom })} onToggle={() => toggle('aprem')} />
              </div>
            </div>
          );
        })}
      </div>
    </div>
  );
}

function HalfToggle({ pressed, label, aria, onToggle }: { pressed: boolean; label: string; aria: string; onToggle: () => void }) {
  return (
    <button
      type="button"
      aria-pressed={pressed}
      aria-label={aria}
      onClick={onToggle}
      className={cn(
        'h-10 flex-1 rounded-xl border-2 px-2 text-sm font-semibold whitespace-nowrap transition-colors',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2',
        pressed ? 'border-primary bg-primary text-primary-foreground' : 'border-input bg-card text-muted-foreground hover:bg-muted',
      )}
    >
      {label}
    </button>
  );
}

