import { CloudOff } from 'lucide-react';
import { useTranslation } from '../app/i18n';

/** Said in place of the sign-in or pairing actions when the build can reach no cloud. */
export function SyncUnavailable({ descriptionKey }: { descriptionKey: string }) {
  const { t } = useTranslation();
  return (
    <div role="status" className="flex items-start gap-3 rounded-2xl border bg-muted/40 p-4">
      <CloudOff aria-hidden="true" className="mt-0.5 size-6 shrink-0 text-muted-foreground" />
      <div className="flex flex-col gap-1">
        <p className="font-semibold">{t('reglages.sync.unavailable_title')}</p>
        <p className="text-sm text-muted-foreground">{t(descriptionKey)}</p>
      </div>
    </div>
  );
}
