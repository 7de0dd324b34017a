import { TimeField } from '../app/kit';

export interface ChampHeureProps {
  id: string;
  label: string;
  /** "HH:MM", or empty when the field is cleared. */
  value: string;
  onChange: (value: string) => void;
}

/** A labelled time-of-day field, to the minute. */
export function ChampHeure({ id, label, value, onChange }: ChampHeureProps) {
  return <TimeField id={id} label={label} value={value} onValueChange={onChange} />;
}
