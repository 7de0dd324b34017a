import { Button, type ButtonProps } from './Button';
import { cn } from './cn';

/** The large call-to-action button of the first-run and empty screens. */
export function BigButton({ className, ...rest }: Omit<ButtonProps, 'size'>) {
  return <Button size="lg" className={cn('h-16 px-10 text-lg shadow-lifted', className)} {...rest} />;
}
