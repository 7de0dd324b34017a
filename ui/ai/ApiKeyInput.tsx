import type { ChangeEvent } from 'react';
import { useTranslation } from '../app/i18n';
import { Input } from '../app/kit';

export interface ApiKeyInputProps {
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
}

/** The AI key field: hidden as it is typed, never completed or spell-checked by the browser. */
export function ApiKeyInput({ value, onChange, placeholder }: ApiKeyInputProps) {
  const { t } = useTranslation();
  return (
    <Input
      label={t('reglages.ia.key_input_label')}
      type="password"
      autoComplete="off"
      spellCheck={false}
      placeholder={placeholder}
      value={value}
      onChange={(e: ChangeEvent<HTMLInputElement>) => onChange(e.target.value)}
    />
  );
}
