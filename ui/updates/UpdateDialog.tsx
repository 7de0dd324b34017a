// The dialog offering a newer version once the application shows: download it, or dismiss it,
// optionally setting that version aside for the start-ups to come.
import { Download, Sparkles } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Modal, ModalBody, ModalDescription, ModalFooter, ModalHeader, ModalTitle, toast } from '../app/kit';
import { APP_VERSION } from '../app';
import { loadUpdateCheck, openDownloadPageOnDemand } from './onDemand';
import type { UpdateInfo } from './updateCheck';
import { UpdateNotes } from './UpdateNotes';

export interface UpdateDialogProps {
  update: UpdateInfo | null;
  onClose: () => void;
}

export function UpdateDialog({ update, onClose }: UpdateDialogProps) {
  if (!update) return null;
  return <OpenUpdateDialog key={update.version} update={update} onClose={onClose} />;
}

function OpenUpdateDialog({ update, onClose }: { update: UpdateInfo; onClose: () => void }) {
  const { t } = useTranslation();
  const [skip, setSkip] = useState(false);
  const [downloading, setDownloading] = useState(false);
  // Escape, the close button and a click outside may all arrive: the dialog closes once.
  const closing = useRef(false);

  const dismiss = async () => {
    if (closing.current) return;
    closing.current = true;
    if (skip) {
      try {
        const { skipUpdateVersion } = await loadUpdateCheck();
        await skipUpdateVersion(update.version);
      } catch (e) {
        // Not worth a message: at worst the same version is offered again at the next check.
        console.warn('[update] the skipped version was not stored:', e);
      }
    }
    onClose();
  };

  // The skip box plays no part here: whoever downloads a version has not set it aside.
  const download = async () => {
    if (closing.current) return;
    closing.current = true;
    setDownloading(true);
    if (!(await openDownloadPageOnDemand(update.downloadUrl))) toast.error(t('common.update.open_error'));
    setDownloading(false);
    onClose();
  };

  return (
    <Modal open size="md" onOpenChange={(open) => !open && void dismiss()}>
      <ModalHeader>
        <ModalTitle className="flex items-center gap-2">
          <Sparkles aria-hidden="true" className="size-5 shrink-0 text-primary" />
          {t('common.update.title', { version: update.version })}
        </ModalTitle>
        <ModalDescription>{t('common.update.description', { current: APP_VERSION })}</ModalDescription>
      </ModalHeader>
      <ModalBody>
        {update.notes && (
          <UpdateNotes
            notes={update.notes}
            className="rounded-xl border bg-card p-4 text-sm text-muted-foreground"
          />
        )}
        <label className="mt-4 flex cursor-pointer items-center gap-2 text-sm text-muted-foreground">
          <input
            type="checkbox"
            className="size-4 shrink-0 cursor-pointer rounded border-2 border-input accent-[hsl(var(--primary))]"
            checked={skip}
            onChange={(e) => setSkip(e.target.checked)}
          />
          {t('common.update.skip_version', { version: update.version })}
        </label>
      </ModalBody>
      <ModalFooter>
        <Button variant="ghost" onClick={() => void dismiss()} disabled={downloading}>
          {t('common.update.later')}
        </Button>
        <Button
          loading={downloading}
          icon={<Download aria-hidden="true" className="size-4" />}
          onClick={() => void download()}
        >
          {t('common.update.download')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
