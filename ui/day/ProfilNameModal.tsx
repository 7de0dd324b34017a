import { useEffect, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, Input, Modal, ModalBody, ModalFooter, ModalHeader, ModalTitle } from '../app/kit';

export interface ProfilNameModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  initialName?: string;
  title?: string;
  confirmLabel?: string;
  /** Receives the trimmed name; when it fails the dialog stays open. */
  onConfirm: (name: string) => Promise<void>;
}

export function ProfilNameModal({ open, onOpenChange, initialName = '', title, confirmLabel, onConfirm }: ProfilNameModalProps) {
  const { t } = useTranslation();
  const [name, setName] = useState(initialName);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (open) setName(initialName);
  }, [open, initialName]);

  const trimmed = name.trim();

  async function confirm() {
    if (trimmed === '' || busy) return;
    setBusy(true);
    try {
      await onConfirm(trimmed);
      onOpenChange(false);
    } catch {
      // The caller has told the user; the dialog stays open with the name.
    } finally {
      setBusy(false);
    }
  }

  return (
    <Modal open={open} onOpenChange={onOpenChange} size="sm" dirty={name !== initialName}>
      <ModalHeader>
        <ModalTitle>{title ?? t('reglages.horaires.profilNameModal.title.default')}</ModalTitle>
      </ModalHeader>
      <ModalBody>
        <Input
          autoFocus
          label={t('reglages.horaires.profilNameModal.nom.label')}
          placeholder={t('reglages.horaires.profilNameModal.nom.placeholder')}
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              void confirm();
            }
          }}
        />
      </ModalBody>
      <ModalFooter>
        <Button type="button" variant="ghost" disabled={busy} onClick={() => onOpenChange(false)}>
          {t('reglages.horaires.profilNameModal.btn.cancel')}
        </Button>
        <Button type="button" disabled={trimmed === ''} loading={busy} onClick={() => void confirm()}>
          {confirmLabel ?? t('reglages.horaires.profilNameModal.confirm.default')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
