import { LoaderCircle } from 'lucide-react';
import type { HTMLAttributes } from 'react';
import { useTranslation } from '../i18n';
import { cn } from './cn';

const ICON = { sm: 'size-4', md: 'size-5', lg: 'size-6' } as const;

export interface SpinnerProps extends HTMLAttributes<HTMLSpanElement> {
  size?: keyof typeof ICON;
  /** Read by assistive technology; by default "loading" in the interface language. */
  label?: string;
}

export function Spinner({ size = 'md', label, className, ...rest }: SpinnerProps) {
  const { t } = useTranslation();
  return (
    <span role="status" className={cn('inline-flex items-center', className)} {...rest}>
      <LoaderCircle aria-hidden="true" className={cn('animate-spin', ICON[size])} />
      <span className="sr-only">{label ?? t('common.loading')}</span>
    </span>
  );
}
