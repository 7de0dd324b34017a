import { useEffect, useState } from 'react';
import { useTranslation } from '../app/i18n';
import { Button, DateField, Modal, ModalBody, ModalDescription, ModalFooter, ModalHeader, ModalTitle } from '../app/kit';

export interface DuplicateDayDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  sourceDate: string | null;
  onConfirm: (cible: string) => Promise<void> | void;
}

/** A day is copied forward only: the target is a date after the source ("YYYY-MM-DD" compare as dates). */
function cibleValable(cible: string, source: string | null): boolean {
  return cible !== '' && (source === null || cible > source);
}

export function DuplicateDayDialog({ open, onOpenChange, sourceDate, onConfirm }: DuplicateDayDialogProps) {
  const { t } = useTranslation();
  const [cible, setCible] = useState('');
  const [enCours, setEnCours] = useState(false);
  useEffect(() => {
    if (open) setCible('');
  }, [open]);

  const confirmer = async () => {
    setEnCours(true);
    try {
      await onConfirm(cible);
      onOpenChange(false);
    } finally {
      setEnCours(false);
    }
  };

  return (
    <Modal open={open} onOpenChange={onOpenChange} size="sm">
      <ModalHeader>
        <ModalTitle>{t('planning.duplicate.title')}</ModalTitle>
        <ModalDescription>
          {t('planning.duplicate.description', { date: sourceDate ?? t('planning.duplicate.source_day') })}
        </ModalDescription>
      </ModalHeader>
      <ModalBody>
        <DateField
          label={t('planning.duplicate.target_date')}
          value={cible}
          min={sourceDate ?? undefined}
          onValueChange={setCible}
        />
      </ModalBody>
      <ModalFooter>
        <Button variant="ghost" onClick={() => onOpenChange(false)}>
          {t('planning.cancel')}
        </Button>
        <Button disabled={!cibleValable(cible, sourceDate)} loading={enCours} onClick={() => void confirmer()}>
          {t('planning.duplicate.confirm')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
