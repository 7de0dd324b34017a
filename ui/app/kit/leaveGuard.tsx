// A page edited as a copy and saved on demand: while it holds unsaved changes, a move to another
// page asks first, and the window's close puts the program's own question (unsavedWork.ts).
import { useBlocker } from 'react-router';
import { useTranslation } from '../i18n';
import { ConfirmDialog } from './ConfirmDialog';
import { useUnsavedWork } from './unsavedWork';

/** While dirty, the window's close asks her first, and the desktop's logout is held. */
export function useLeaveGuards(dirty: boolean): void {
  useUnsavedWork(dirty);
}

/** Holds a move to another path while dirty, until the user abandons the changes or stays. */
export function LeaveDialog({ dirty }: { dirty: boolean }) {
  const { t } = useTranslation();
  const blocker = useBlocker(
    ({ currentLocation, nextLocation }) => dirty && currentLocation.pathname !== nextLocation.pathname,
  );
  const blocked = blocker.state === 'blocked';
  return (
    <ConfirmDialog
      open={blocked}
      onOpenChange={(open) => {
        if (!open && blocker.state === 'blocked') blocker.reset();
      }}
      tone="danger"
      title={t('reglages.profil.blocker.title')}
      description={t('reglages.profil.blocker.description')}
      confirmLabel={t('reglages.profil.blocker.confirm')}
      cancelLabel={t('reglages.profil.blocker.cancel')}
      onConfirm={() => {
        if (blocker.state === 'blocked') blocker.proceed();
      }}
    />
  );
}
