// Settings section "sauvegarde": export every piece of data into one ZIP file, or replace it all
// with the content of such a file.
import { Download, ShieldCheck, Upload } from 'lucide-react';
import { useState } from 'react';
import { openDialog } from '../host';
import { useTranslation } from '../app/i18n';
import { Button, Card, ConfirmDialog, SectionHeader, toast, useAction } from '../app/kit';
import { exportBackupZip, restoreBackupZip, type BackupProgress } from './backup';
import { BACKUP_FILTER, defaultBackupName } from './backupArchive';
import { BackupProgressLine, backupErrorText } from './BackupProgressLine';

const RELOAD_DELAY_MS = 800;

export function SauvegardeSection() {
  const { t } = useTranslation();
  // The archive the user picked, waiting for the confirmation.
  const [pending, setPending] = useState<string | null>(null);
  const [progress, setProgress] = useState<BackupProgress | null>(null);

  const [runExport, exporting] = useAction(
    {
      tag: 'SauvegardeSection export',
      errorKey: 'reglages.sauvegarde.export.error',
      errorValues: (e) => ({ msg: backupErrorText(t, e) }),
    },
    async () => {
      try {
        if (await exportBackupZip(undefined, setProgress)) toast.success(t('reglages.sauvegarde.export.success'));
      } finally {
        setProgress(null);
      }
    },
  );

  const [pickArchive] = useAction(
    { tag: 'SauvegardeSection pick restore', errorKey: 'reglages.sauvegarde.restore.read_error' },
    async () => {
      const picked = await openDialog({ multiple: false, directory: false, filters: [BACKUP_FILTER] });
      if (typeof picked !== 'string') return;
      setPending(picked);
    },
  );

  const [restore, restoring] = useAction(
    {
      tag: 'SauvegardeSection restore',
      errorKey: 'reglages.sauvegarde.restore.error',
      errorValues: (e) => ({ msg: backupErrorText(t, e) }),
      successKey: 'reglages.sauvegarde.restore.success',
    },
    async (archive: string) => {
      try {
        await restoreBackupZip(archive, setProgress);
      } finally {
        setProgress(null);
      }
    },
  );

  const runRestore = async () => {
    if (!pending) return;
    const outcome = await restore(pending);
    setPending(null);
    if (outcome.ok) setTimeout(() => window.location.reload(), RELOAD_DELAY_MS);
  };

  return (
    <div className="flex flex-col gap-6">
      <SectionHeader
        icon={<ShieldCheck aria-hidden="true" className="size-7" />}
        title={t('reglages.sauvegarde.title')}
        description={t('reglages.sauvegarde.description')}
      />

      <Card className="flex flex-col gap-3">
        <h3 className="text-xl font-semibold">{t('reglages.sauvegarde.export_title')}</h3>
        <p className="text-base text-muted-foreground">
          {t('reglages.sauvegarde.export_description', { filename: defaultBackupName() })}
        </p>
        <div>
          <Button
            icon={<Download aria-hidden="true" className="size-5" />}
            loading={exporting}
            disabled={restoring}
            onClick={() => void runExport()}
          >
            {t('reglages.sauvegarde.export_btn')}
          </Button>
        </div>
        {exporting && <BackupProgressLine progress={progress} />}
      </Card>

      <Card className="flex flex-col gap-3">
        <h3 className="text-xl font-semibold">{t('reglages.sauvegarde.restore_title')}</h3>
        <p className="text-base text-muted-foreground">{t('reglages.sauvegarde.restore_description')}</p>
        <div>
          <Button
            variant="secondary"
            icon={<Upload aria-hidden="true" className="size-5" />}
            loading={restoring}
            disabled={exporting}
            onClick={() => void pickArchive()}
          >
            {t('reglages.sauvegarde.restore_btn')}
          </Button>
        </div>
      </Card>

      <ConfirmDialog
        open={pending !== null}
        onOpenChange={(open) => {
          if (!open && !restoring) setPending(null);
        }}
        title={t('reglages.sauvegarde.confirm_restore_title')}
        description={
          <>
            {t('reglages.sauvegarde.confirm_restore_description')}
            {restoring && <BackupProgressLine progress={progress} />}
          </>
        }
        confirmLabel={t('reglages.sauvegarde.confirm_restore_confirm')}
        cancelLabel={t('reglages.common.cancel')}
        tone="danger"
        loading={restoring}
        onConfirm={runRestore}
      />
    </div>
  );
}
