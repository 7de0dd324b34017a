import { useTranslation } from '../app/i18n';
import { Button, Modal, ModalFooter, ModalHeader, ModalScrollBody, ModalTitle } from '../app/kit';
import type { Activite } from '../catalogue';
import type { Materiel } from '../material';
import { ActiviteSections, ActiviteTitreLigne } from './ActiviteSections';
import type { ActivitePlanifiee } from './records';

export interface PlannedActivitySheetProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  choix: ActivitePlanifiee | null;
  activiteCatalogue: Activite | null;
  materiels: readonly Materiel[];
}

/** The read-only activity sheet of a planned day: no children, no evaluation, no other idea. */
export function PlannedActivitySheet({ open, onOpenChange, choix, activiteCatalogue, materiels }: PlannedActivitySheetProps) {
  const { t } = useTranslation();
  if (!choix) return null;
  return (
    <Modal open={open} onOpenChange={onOpenChange} size="lg">
      <ModalHeader>
        <ModalTitle>{choix.titre}</ModalTitle>
        <ActiviteTitreLigne choix={choix} activite={activiteCatalogue} />
      </ModalHeader>
      <ModalScrollBody>
        <ActiviteSections activite={activiteCatalogue} materiels={materiels} />
      </ModalScrollBody>
      <ModalFooter>
        <Button variant="ghost" onClick={() => onOpenChange(false)}>
          {t('aujourdhui.detail.fermer')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
