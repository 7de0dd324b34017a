import { LoaderCircle } from 'lucide-react';
import type { HTMLAttributes } from 'react';
import { cn } from './cn';

const ICON = { sm: 'size-4', md: 'size-5', lg: 'size-6' } as const;

export interface SpinnerProps extends HTMLAttributes<HTMLSpanElement> {
  size?: keyof typeof ICON;
  /** Read by assistive technology; French whatever the interface language. */
  label?: string;
}

export function Spinner({ size = 'md', label = 'chargement', className, ...rest }: SpinnerProps) {
  return (
    <span role="status" className={cn('inline-flex items-center', className)} {...rest}>
      <LoaderCircle aria-hidden="true" className={cn('animate-spin', ICON[size])} />
      <span className="sr-only">{label}</span>
    </span>
  );
}
