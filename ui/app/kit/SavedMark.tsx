import { Check } from 'lucide-react';
import { useTranslation } from '../i18n';
import type { SaveState } from './autosave';
import { cn } from './cn';

/**
 * The quiet "saved" mark of a field saved without a button. Always mounted as a polite live region,
 * so that the mark's arrival is announced.
 */
export function SavedMark({ state, className }: { state: SaveState; className?: string }) {
  const { t } = useTranslation();
  return (
    <span role="status" aria-live="polite" data-saved-mark={state} className={cn('text-sm text-muted-foreground', className)}>
      {state === 'saved' && (
        <span className="inline-flex items-center gap-1">
          <Check aria-hidden="true" className="size-4 text-success" />
          {t('common.autosave.saved')}
        </span>
      )}
    </span>
  );
}
