import type { ButtonHTMLAttributes } from 'react';
import { cn } from '../app/kit';

export interface FilterChipProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'type'> {
  active: boolean;
  /** Colour of the dot before the label; no dot without it. */
  dotColor?: string;
}

/** A round toggle chip of the material filters and the material dialog. */
export function FilterChip({ active, dotColor, className, children, ...rest }: FilterChipProps) {
  return (
    <button
      type="button"
      aria-pressed={active}
      className={cn(
        'inline-flex h-9 items-center gap-2 rounded-full border-2 px-3.5 text-sm font-semibold transition-colors',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2',
        active ? 'border-primary bg-primary text-primary-foreground' : 'border-input bg-card hover:bg-muted',
        className,
      )}
      {...rest}
    >
      {dotColor && <span aria-hidden="true" className="size-2.5 rounded-full" style={{ backgroundColor: dotColor }} />}
      {children}
    </button>
  );
}
