// Settings section "sauvegarde": export every piece of data into one ZIP file, or replace it all
// with the content of such a file.
import { Download, ShieldCheck, Upload } from 'lucide-react';
import { useState } from 'react';
import { openDialog, readFile } from '../host';
import { useTranslation } from '../app/i18n';
import { Button, Card, ConfirmDialog, toast } from '../app/kit';
import { exportBackupZip, restoreBackupZip, type BackupProgress } from './backup';
import { BACKUP_FILTER, defaultBackupName } from './backupArchive';
import { BackupProgressLine, backupErrorText } from './BackupProgressLine';

const RELOAD_DELAY_MS = 800;

export function SauvegardeSection() {
  const { t } = useTranslation();
  const [exporting, setExporting] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const [pending, setPending] = useState<Uint8Array | null>(null);
  const [progress, setProgress] = useState<BackupProgress | null>(null);

  const runExport = async () => {
    setExporting(true);
    try {
      if (await exportBackupZip(undefined, setProgress)) toast.success(t('reglages.sauvegarde.export.success'));
    } catch (e) {
      console.error('[SauvegardeSection] export failed:', e);
      toast.error(t('reglages.sauvegarde.export.error', { msg: backupErrorText(t, e) }));
    } finally {
      setExporting(false);
      setProgress(null);
    }
  };

  const pickArchive = async () => {
    try {
      const picked = await openDialog({ multiple: false, directory: false, filters: [BACKUP_FILTER] });
      if (typeof picked !== 'string') return;
      setPending(await readFile(picked));
    } catch (e) {
      console.error('[SauvegardeSection] pick restore failed:', e);
      toast.error(t('reglages.sauvegarde.restore.read_error'));
    }
  };

  const runRestore = async () => {
    if (!pending) return;
    setRestoring(true);
    try {
      await restoreBackupZip(pending, setProgress);
      toast.success(t('reglages.sauvegarde.restore.success'));
      setPending(null);
      setTimeout(() => window.location.reload(), RELOAD_DELAY_MS);
    } catch (e) {
      console.error('[SauvegardeSection] restore failed:', e);
      toast.error(t('reglages.sauvegarde.restore.error', { msg: backupErrorText(t, e) }));
      setPending(null);
    } finally {
      setRestoring(false);
      setProgress(null);
    }
  };

  return (
    <div className="flex flex-col gap-6">
      <Card className="flex flex-col gap-3">
        <h2 className="flex items-center gap-3 text-2xl font-bold tracking-tight text-primary">
          <ShieldCheck aria-hidden="true" className="size-7" />
          {t('reglages.sauvegarde.title')}
        </h2>
        <p className="text-base text-muted-foreground">{t('reglages.sauvegarde.description')}</p>
      </Card>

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
            onClick={runExport}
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
            onClick={pickArchive}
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
