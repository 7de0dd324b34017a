import { useState } from 'react';
import { useTranslation } from '../i18n';
import { Input, type InputProps } from './Field';
import { useValidityMessage } from './formCheck';

/**
 * Whether a text is an e-mail address that mail can reach: one "@", no spaces, and a domain of
 * dot-separated names (a domain without a dot, "marc.martin@example", reaches no one).
 */
export function isEmailAddress(text: string): boolean {
  return /^[^\s@]+@[^\s@.]+(?:\.[^\s@.]+)+$/.test(text.trim());
}

/**
 * A labelled e-mail field that says, once left, when what it holds is not an address (an empty
 * field is left to the caller's own rule). Forms checked with `checkFields` stop on it.
 */
export function EmailInput({ value, error, onBlur, onInvalid, ref, ...rest }: Omit<InputProps, 'type' | 'value'> & { value: string }) {
  const { t } = useTranslation();
  const [left, setLeft] = useState(false);
  const message = value.trim() !== '' && !isEmailAddress(value) ? t('common.email.invalide') : null;
  const validity = useValidityMessage(message, ref);
  return (
    <Input
      {...rest}
      ref={validity}
      type="email"
      value={value}
      error={error ?? (left && message ? message : undefined)}
      onBlur={(e) => {
        setLeft(true);
        onBlur?.(e);
      }}
      onInvalid={(e) => {
        e.preventDefault();
        setLeft(true);
        onInvalid?.(e);
      }}
    />
  );
}
