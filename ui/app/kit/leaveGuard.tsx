// A page edited as a copy and saved on demand: while it holds unsaved changes, a move to another
// page asks first, and a reload or the window's closing gets the browser view's own prompt.
import { useEffect } from 'react';
import { useBlocker } from 'react-router';
import { useTranslation } from '../i18n';
import { ConfirmDialog } from './ConfirmDialog';

/** While dirty, a reload or the window's closing asks the browser view's confirmation. */
export function useLeaveGuards(dirty: boolean): void {
  const { t } = useTranslation();
  const message = t('reglages.profil.blocker.description');
  useEffect(() => {
    if (!dirty) return;
    const ask = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      // WebKit asks only when the return value is a non-empty text, and shows it under its own
      // question; other engines show their own text alone.
      event.returnValue = message;
    };
    window.addEventListener('beforeunload', ask);
    return () => window.removeEventListener('beforeunload', ask);
  }, [dirty, message]);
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
