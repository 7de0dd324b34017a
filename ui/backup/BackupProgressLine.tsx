// The line that tells how far a backup or a restore has gone, read out politely.
import { useTranslation } from '../app/i18n';
import { failureText } from '../app/kit';
import type { BackupProgress } from './backup';
import { BackupRefusal } from './backupArchive';

export function backupProgressText(t: ReturnType<typeof useTranslation>['t'], progress: BackupProgress): string {
  if (progress.step === 'photos') {
    return t('reglages.sauvegarde.progress.photos', { n: progress.done, total: progress.total });
  }
  return t(`reglages.sauvegarde.progress.${progress.step}`);
}

/** The text shown for a failed backup or restore: a refusal's own text, else the failure's kind. */
export function backupErrorText(t: ReturnType<typeof useTranslation>['t'], error: unknown): string {
  if (error instanceof BackupRefusal) return t(`reglages.sauvegarde.refus.${error.reason}`);
  return failureText(error);
}

export function BackupProgressLine({ progress }: { progress: BackupProgress | null }) {
  const { t } = useTranslation();
  return (
    // A span, so that the line may also stand inside a dialog's description paragraph.
    <span role="status" aria-live="polite" className="block min-h-6 text-sm text-muted-foreground">
      {progress ? backupProgressText(t, progress) : ''}
    </span>
  );
}
