import { cn } from '../app/kit';

/** Release notes as plain text: one text node, line breaks kept, never read as markup. */
export function UpdateNotes({ notes, className }: { notes: string; className?: string }) {
  return <p className={cn('whitespace-pre-line break-words', className)}>{notes}</p>;
}
