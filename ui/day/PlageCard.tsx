import { Lock, TriangleAlert } from 'lucide-react';
import { useTranslation } from '../app/i18n';
import { cn } from '../app/kit';
import { formatHeure } from '../app/dates';
import { plageStyle } from './plageStyle';
import type { Plage } from './profilsJournee';

/** Below this block height the card fits on one line. */
export const HAUTEUR_CARTE_NORMALE = 44;

export interface PlageCardProps {
  plage: Plage;
  heightPx: number;
  overlapping: boolean;
  onClick: () => void;
}

export function PlageCard({ plage, heightPx, overlapping, onClick }: PlageCardProps) {
  const { t } = useTranslation();
  const style = plageStyle(plage.type);
  const Icon = style.icon;
  const compact = heightPx < HAUTEUR_CARTE_NORMALE;
  const marks = (
    <>
      {plage.est_protegee && (
        <Lock role="img" aria-label={t('reglages.horaires.card.protegee.aria')} className="size-4 shrink-0" />
      )}
      {overlapping && (
        <TriangleAlert role="img" aria-label={t('reglages.horaires.card.overlap.aria')} className="size-4 shrink-0 text-warning" />
      )}
    </>
  );
  return (
    <button
      type="button"
      onClick={onClick}
      data-compact={compact || undefined}
      className={cn(
        'flex size-full overflow-hidden rounded-xl border-l-4 px-3 text-left text-foreground transition-shadow hover:shadow-soft',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2',
        style.bg,
        style.border,
        overlapping && 'outline-2 outline-warning',
        compact ? 'items-center gap-2 py-0.5 text-sm' : 'items-start gap-3 py-1',
      )}
    >
      <Icon aria-hidden="true" className={cn('shrink-0', compact ? 'size-4' : 'mt-0.5 size-4')} />
      {compact ? (
        <>
          <span className="min-w-0 flex-1 truncate font-semibold">{plage.nom}</span>
          <span className="hidden shrink-0 text-muted-foreground sm:inline">
            {formatHeure(plage.heure_debut)}–{formatHeure(plage.heure_fin)}
          </span>
          {marks}
        </>
      ) : (
        <>
          <span className="flex min-w-0 flex-1 flex-col">
            <span className="truncate text-sm leading-5 font-bold">{plage.nom}</span>
            <span className="text-xs leading-4 text-muted-foreground">
              {formatHeure(plage.heure_debut)} — {formatHeure(plage.heure_fin)}
            </span>
          </span>
          <span className="flex flex-col items-center gap-0.5 pt-0.5">{marks}</span>
        </>
      )}
    </button>
  );
}
