import * as Dialog from '@radix-ui/react-dialog';
import { X } from 'lucide-react';
import { createContext, useContext, useEffect, useLayoutEffect, useState, type HTMLAttributes, type ReactNode } from 'react';
import { useTranslation } from '../i18n';
import { Button } from './Button';
import { cn } from './cn';
import { useUnsavedWork } from './unsavedWork';

const WIDTHS = { sm: 'max-w-md', md: 'max-w-xl', lg: 'max-w-3xl' } as const;

// A dialog names its description only when it renders one: the description part reports
// itself here, so a dialog without one carries no dangling aria-describedby.
const DescriptionPresence = createContext<(present: boolean) => void>(() => {});

export interface ModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  size?: keyof typeof WIDTHS;
  closeLabel?: string;
  className?: string;
  /**
   * The dialog holds typed content: Escape, a click outside and the close button ask whether to
   * discard it before closing, and so does the window's close. The caller's own buttons close as
   * they please.
   */
  dirty?: boolean;
  children: ReactNode;
}

export const overlayClasses =
  'fixed inset-0 z-50 bg-foreground/40 backdrop-blur-sm data-[state=open]:animate-fade-in data-[state=closed]:animate-fade-out';

export function Modal({ open, onOpenChange, size = 'md', closeLabel, className, dirty = false, children }: ModalProps) {
  const { t } = useTranslation();
  const [hasDescription, setHasDescription] = useState(false);
  const [askingDiscard, setAskingDiscard] = useState(false);
  useUnsavedWork(open && dirty);
  useEffect(() => {
    if (!open) setAskingDiscard(false);
  }, [open]);
  const requestOpenChange = (next: boolean) => {
    if (!next && dirty) setAskingDiscard(true);
    else onOpenChange(next);
  };
  return (
    <Dialog.Root open={open} onOpenChange={requestOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className={overlayClasses} />
        <Dialog.Content
          {...(hasDescription ? {} : { 'aria-describedby': undefined })}
          className={cn(
            'fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] w-[calc(100%-2rem)] -translate-x-1/2 -translate-y-1/2 flex-col',
            'rounded-2xl border bg-card p-6 text-card-foreground shadow-lifted focus:outline-none',
            'data-[state=open]:animate-zoom-in data-[state=closed]:animate-zoom-out',
            WIDTHS[size],
            className,
          )}
        >
          <DescriptionPresence.Provider value={setHasDescription}>{children}</DescriptionPresence.Provider>
          <Dialog.Close
            aria-label={closeLabel ?? t('common.modal.close')}
            className={cn(
              'absolute top-4 right-4 flex size-11 items-center justify-center rounded-full text-muted-foreground',
              'hover:bg-muted hover:text-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-card',
            )}
          >
            <X aria-hidden="true" className="size-5" />
          </Dialog.Close>
          {dirty && (
            <DiscardQuestion
              open={askingDiscard}
              onKeep={() => setAskingDiscard(false)}
              onDiscard={() => {
                setAskingDiscard(false);
                onOpenChange(false);
              }}
            />
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** "Discard your changes?": "continue" goes back to the dialog with everything typed. */
export function DiscardQuestion({ open, onKeep, onDiscard }: { open: boolean; onKeep: () => void; onDiscard: () => void }) {
  const { t } = useTranslation();
  return (
    <Modal open={open} onOpenChange={(next) => !next && onKeep()} size="sm">
      <ModalHeader>
        <ModalTitle>{t('common.modal.discard.title')}</ModalTitle>
        <ModalDescription>{t('common.modal.discard.description')}</ModalDescription>
      </ModalHeader>
      <ModalFooter>
        {/* Keeping comes first: it takes the focus, so a hurried Enter loses nothing. */}
        <Button type="button" variant="secondary" onClick={onKeep}>
          {t('common.modal.discard.cancel')}
        </Button>
        <Button
          type="button"
          onClick={onDiscard}
          className="bg-destructive text-destructive-foreground hover:bg-destructive/90 active:bg-destructive/80"
        >
          {t('common.modal.discard.confirm')}
        </Button>
      </ModalFooter>
    </Modal>
  );
}

type DivProps = HTMLAttributes<HTMLDivElement>;

export function ModalHeader({ className, ...rest }: DivProps) {
  return <div className={cn('mb-4 flex shrink-0 flex-col gap-1.5 pr-10', className)} {...rest} />;
}

export function ModalTitle({ className, ...rest }: HTMLAttributes<HTMLHeadingElement>) {
  return <Dialog.Title className={cn('text-2xl font-bold tracking-tight', className)} {...rest} />;
}

export function ModalDescription({ className, ...rest }: HTMLAttributes<HTMLParagraphElement>) {
  const report = useContext(DescriptionPresence);
  useLayoutEffect(() => {
    report(true);
    return () => report(false);
  }, [report]);
  return <Dialog.Description className={cn('text-base text-muted-foreground', className)} {...rest} />;
}

export function ModalBody({ className, ...rest }: DivProps) {
  return <div className={cn('text-base', className)} {...rest} />;
}

export function ModalScrollBody({ className, ...rest }: DivProps) {
  return <div className={cn('-mx-6 min-h-0 flex-1 overflow-y-auto px-6', className)} {...rest} />;
}

export function ModalFooter({ className, ...rest }: DivProps) {
  return (
    <div
      className={cn('mt-6 flex shrink-0 flex-wrap items-center justify-end gap-3 border-t pt-4', className)}
      {...rest}
    />
  );
}
