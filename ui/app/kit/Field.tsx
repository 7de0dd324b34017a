import { useId, type InputHTMLAttributes, type ReactNode, type Ref, type TextareaHTMLAttributes } from 'react';
import { cn } from './cn';

interface FieldOwnProps {
  id?: string;
  label: ReactNode;
  hint?: ReactNode;
  /** Given (even empty) it replaces the hint; a non-empty text marks the field invalid. */
  error?: string;
  /** A quiet mark at the label's end, outside the label (e.g. the field's `SavedMark`). */
  status?: ReactNode;
}

/** Ids and aria attributes shared by `Input` and `Textarea`. */
function useFieldLinks({ id, hint, error }: FieldOwnProps) {
  const generated = useId();
  const fieldId = id ?? generated;
  const messageId = `${fieldId}-description`;
  const message = error !== undefined ? error : hint;
  const hasMessage = message !== undefined && message !== null && message !== '';
  const invalid = typeof error === 'string' && error !== '';
  return {
    fieldId,
    invalid,
    fieldAria: {
      'aria-invalid': invalid || undefined,
      'aria-describedby': hasMessage ? messageId : undefined,
    },
    messageEl: hasMessage ? (
      <p id={messageId} className={cn('text-sm', invalid ? 'text-destructive' : 'text-muted-foreground')}>
        {message}
      </p>
    ) : null,
  };
}

const FIELD =
  'w-full rounded-2xl border-2 border-input bg-card px-4 text-base text-foreground placeholder:text-muted-foreground ' +
  'focus-visible:border-ring focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-2 focus-visible:ring-offset-background ' +
  'disabled:cursor-not-allowed disabled:bg-muted disabled:opacity-70';
const INVALID = 'border-destructive focus-visible:border-destructive focus-visible:ring-destructive';

function Label({ htmlFor, children, status }: { htmlFor: string; children: ReactNode; status?: ReactNode }) {
  const label = (
    <label htmlFor={htmlFor} className="text-sm font-medium text-foreground">
      {children}
    </label>
  );
  if (status === undefined) return label;
  return (
    <div className="flex flex-wrap items-baseline justify-between gap-x-3">
      {label}
      {status}
    </div>
  );
}

export interface InputProps extends FieldOwnProps, Omit<InputHTMLAttributes<HTMLInputElement>, 'id'> {
  iconLeft?: ReactNode;
  /** A control inside the field's right end, such as a date field's calendar button. */
  trailing?: ReactNode;
  ref?: Ref<HTMLInputElement>;
}

export function Input({ id, label, hint, error, status, iconLeft, trailing, className, ...rest }: InputProps) {
  const { fieldId, invalid, fieldAria, messageEl } = useFieldLinks({ id, label, hint, error });
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={fieldId} status={status}>
        {label}
      </Label>
      <div className="relative">
        {iconLeft && (
          <span
            aria-hidden="true"
            className="pointer-events-none absolute top-1/2 left-4 flex -translate-y-1/2 text-muted-foreground"
          >
            {iconLeft}
          </span>
        )}
        <input
          id={fieldId}
          className={cn(FIELD, 'h-12', iconLeft ? 'pl-11' : undefined, trailing ? 'pr-12' : undefined, invalid && INVALID, className)}
          {...fieldAria}
          {...rest}
        />
        {trailing && <span className="absolute top-1/2 right-1.5 flex -translate-y-1/2">{trailing}</span>}
      </div>
      {messageEl}
    </div>
  );
}

export interface TextareaProps extends FieldOwnProps, Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'id'> {
  ref?: Ref<HTMLTextAreaElement>;
}

export function Textarea({ id, label, hint, error, status, className, ...rest }: TextareaProps) {
  const { fieldId, invalid, fieldAria, messageEl } = useFieldLinks({ id, label, hint, error });
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={fieldId} status={status}>
        {label}
      </Label>
      <textarea
        id={fieldId}
        className={cn(FIELD, 'min-h-24 resize-y py-3', invalid && INVALID, className)}
        {...fieldAria}
        {...rest}
      />
      {messageEl}
    </div>
  );
}
