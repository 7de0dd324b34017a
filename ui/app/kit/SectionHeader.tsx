import type { ReactNode } from 'react';
import { Card } from './Card';
import { cn } from './cn';

export interface SectionTitleProps {
  children: ReactNode;
  /** Shown before the text; the heading then lays the two out side by side. */
  icon?: ReactNode;
  id?: string;
}

// The heading every settings section opens with, so they all read at the same size and colour.
export function SectionTitle({ children, icon, id }: SectionTitleProps) {
  return (
    <h2 id={id} className={cn(icon != null && 'flex items-center gap-3', 'text-2xl font-bold tracking-tight text-primary')}>
      {icon}
      {children}
    </h2>
  );
}

export interface SectionHeaderProps {
  title: ReactNode;
  icon?: ReactNode;
  description: ReactNode;
  /** Further content of the same card, below the description. */
  children?: ReactNode;
  /** Overrides the card's own spacing where the section's content lives in the header card. */
  className?: string;
}

// The card that opens a settings section: its title and what the section is for.
export function SectionHeader({ title, icon, description, children, className }: SectionHeaderProps) {
  return (
    <Card className={cn('flex flex-col gap-3', className)}>
      <SectionTitle icon={icon}>{title}</SectionTitle>
      <p className="text-base text-muted-foreground">{description}</p>
      {children}
    </Card>
  );
}
