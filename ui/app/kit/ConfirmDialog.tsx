import type { ReactNode } from 'react';
import { useTranslation } from '../i18n';
import { Button } from './Button';
import { Modal, ModalDescription, ModalFooter, ModalHeader, ModalTitle } from './Modal';

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  tone?: 'default' | 'danger';
  onConfirm: () => void;
  onCancel?: () => void;
  loading?: boolean;
}

/** A yes/no question. Confirming does not close it: the caller does once its work is done. */
export function ConfirmDialog({
  open,
  onOpenChange,
  title,
  description,
  confirmLabel,
  cancelLabel,
  tone = 'default',
  onConfirm,
  onCancel,
  loading = false,
}: ConfirmDialogProps) {
  const { t } = useTranslation();
  return (
    <Modal open={open} onOpenChange={onOpenChange} size="sm">
      <ModalHeader>
        <ModalTitle>{title}</ModalTitle>
        {description !== undefined && <ModalDescription>{description}</ModalDescription>}
      </ModalHeader>
      <ModalFooter>
        <Button
          type="button"
          variant="ghost"
          disabled={loading}
          onClick={() => {
            onCancel?.();
            onOpenChange(false);
          }}
        >
          {cancelLabel ?? t('common.confirm-dialog.cancel')}
        </Button>
        <Button
          type="button"
          loading={loading}
          onClick={onConfirm}
          className={
            tone === 'danger'
              ? 'bg-destructive text-destructive-foreground hover:bg-destructive/90 active:bg-destructive/80'
              : undefined
          }
        >
          {confirmLabel ?? t('common.confirm-dialog.confirm')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
