import { Input } from '../app/kit';
import { lireNombreBorne } from './nombreBorne';

export interface ChampNombreBorneProps {
  label: string;
  hint: string;
  value: number;
  min: number;
  max: number;
  onChange: (value: number) => void;
}

/** A number field whose every entry is kept within its bounds; an entry that is no number is ignored. */
export function ChampNombreBorne({ label, hint, value, min, max, onChange }: ChampNombreBorneProps) {
  return (
    <Input
      type="number"
      inputMode="decimal"
      label={label}
      hint={hint}
      min={min}
      max={max}
      value={String(value)}
      className="max-w-40"
      onChange={(event) => {
        const kept = lireNombreBorne(event.target.value, min, max);
        if (kept !== null) onChange(kept);
      }}
    />
  );
}
