import type { CSSProperties } from 'react';
import { CircleAlert, CircleCheck, Info, TriangleAlert } from 'lucide-react';
import { Toaster } from 'sonner';

const DEFAULT_DURATION = 4000;

// Toasts live in the top-left corner, over the brand at the head of the side navigation (15rem
// wide, the page starting 2rem to its right): no page puts an action there, while every page
// keeps its main action at the right end of its heading row and the wizard its "later" button in
// the top-right corner. Over a dialog, the top-left corner holds a title, never a button. A
// hovered stack grows downwards over the navigation only, never over the page.
const LANE = { width: '15.5rem', offset: { top: '1rem', left: '0.75rem' } };

/** The interface's one toast area: cards whose kind shows in the border and the icon. */
export function AppToaster() {
  return (
    <Toaster
      position="top-left"
      offset={LANE.offset}
      style={{ '--width': LANE.width } as CSSProperties}
      duration={DEFAULT_DURATION}
      visibleToasts={3}
      closeButton
      icons={{
        success: <CircleCheck aria-hidden="true" className="size-5 text-success" />,
        error: <CircleAlert aria-hidden="true" className="size-5 text-destructive" />,
        info: <Info aria-hidden="true" className="size-5 text-primary" />,
        warning: <TriangleAlert aria-hidden="true" className="size-5 text-warning" />,
      }}
      toastOptions={{
        unstyled: true,
        classNames: {
          // Toasts behind the front one take its height; their own content is hidden, or a
          // taller one would show through below the front toast.
          toast:
            'group flex w-full items-start gap-3 rounded-2xl border bg-card p-4 text-base text-card-foreground shadow-lifted ' +
            '*:transition-opacity data-[expanded=false]:data-[front=false]:*:opacity-0',
          title: 'font-semibold',
          description: 'whitespace-pre-line text-sm text-muted-foreground',
          icon: 'mt-0.5 shrink-0',
          closeButton: 'rounded-full border border-border bg-card text-muted-foreground hover:text-foreground',
          actionButton:
            'ml-auto shrink-0 self-center rounded-full bg-primary px-3 py-1 text-sm font-semibold text-primary-foreground hover:bg-primary/90',
          success: 'border-success/40',
          error: 'border-destructive/40',
          info: 'border-primary/40',
          warning: 'border-warning/60',
        },
      }}
    />
  );
}
