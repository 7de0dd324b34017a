import { useId, type ReactNode } from 'react';
import { Select, SelectContent, SelectTrigger, SelectValue } from './Select';

export interface SelectFieldProps {
  label: ReactNode;
  hint?: ReactNode;
  value: string;
  onValueChange: (value: string) => void;
  disabled?: boolean;
  /** The `SelectItem`s. */
  children: ReactNode;
}

/** A select with its label above and an optional hint below, named by the label for assistive technology. */
export function SelectField({ label, hint, value, onValueChange, disabled, children }: SelectFieldProps) {
  const id = useId();
  const hintId = `${id}-hint`;
  return (
    <div className="flex flex-col gap-1.5">
      <label id={id} className="text-sm font-medium">
        {label}
      </label>
      <Select value={value} onValueChange={onValueChange} disabled={disabled}>
        <SelectTrigger aria-labelledby={id} aria-describedby={hint ? hintId : undefined}>
          <SelectValue />
        </SelectTrigger>
        <SelectContent>{children}</SelectContent>
      </Select>
      {hint && (
        <p id={hintId} className="text-sm text-muted-foreground">
          {hint}
        </p>
      )}
    </div>
  );
}
