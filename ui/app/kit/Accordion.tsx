import * as RadixAccordion from '@radix-ui/react-accordion';
import { ChevronDown } from 'lucide-react';
import type { ComponentProps } from 'react';
import { cn } from './cn';

export const Accordion = RadixAccordion.Root;

export function AccordionItem({ className, ...rest }: ComponentProps<typeof RadixAccordion.Item>) {
  return <RadixAccordion.Item className={cn('overflow-hidden rounded-2xl border bg-card', className)} {...rest} />;
}

export function AccordionTrigger({ className, children, ...rest }: ComponentProps<typeof RadixAccordion.Trigger>) {
  return (
    <RadixAccordion.Header className="flex">
      <RadixAccordion.Trigger
        className={cn(
          'group flex w-full items-center justify-between gap-3 px-6 py-4 text-left text-lg font-semibold text-primary',
          'hover:bg-primary/5 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-inset',
          className,
        )}
        {...rest}
      >
        {children}
        <ChevronDown
          aria-hidden="true"
          className="size-5 shrink-0 text-muted-foreground transition-transform duration-200 group-data-[state=open]:rotate-180"
        />
      </RadixAccordion.Trigger>
    </RadixAccordion.Header>
  );
}

export function AccordionContent({ className, children, ...rest }: ComponentProps<typeof RadixAccordion.Content>) {
  return (
    <RadixAccordion.Content
      className="overflow-hidden text-base data-[state=open]:animate-fade-in data-[state=closed]:animate-fade-out"
      {...rest}
    >
      <div className={cn('border-t px-6 py-5', className)}>{children}</div>
    </RadixAccordion.Content>
  );
}
