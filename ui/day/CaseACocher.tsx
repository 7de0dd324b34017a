import { useId } from 'react';

export interface CaseACocherProps {
  label: string;
  hint?: string;
  value: boolean;
  onChange: (value: boolean) => void;
}

/** A checkbox with its label and an optional hint beside it; the whole line toggles it. */
export function CaseACocher({ label, hint, value, onChange }: CaseACocherProps) {
  const hintId = useId();
  return (
    <label className="flex cursor-pointer items-start gap-3">
      <input
        type="checkbox"
        className="mt-1 size-5 shrink-0 accent-[hsl(var(--primary))]"
        checked={value}
        aria-describedby={hint ? hintId : undefined}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="flex flex-col gap-1">
        <span className="text-base font-medium">{label}</span>
        {hint && (
          <span id={hintId} className="text-sm text-muted-foreground">
            {hint}
          </span>
        )}
      </span>
    </label>
  );
}
