// Links to call or write to a child's parents, from the stored contact fields.

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function isValidEmail(text: string | null | undefined): boolean {
  if (!text || text.trim() === '') return false;
  return EMAIL.test(text.trim());
}

/** At least six digits, whatever else the number is written with. */
export function isValidPhone(text: string | null | undefined): boolean {
  if (text === null || text === undefined) return false;
  return (text.match(/\d/g) ?? []).length >= 6;
}

/** "+" when the number starts with one, then its digits. */
export function normalizePhone(text: string): string {
  const digits = (text.match(/\d/g) ?? []).join('');
  return text.trim().startsWith('+') ? `+${digits}` : digits;
}

export function telLink(text: string | null | undefined): string | null {
  return isValidPhone(text) ? `tel:${normalizePhone(text!)}` : null;
}

export interface MailtoArgs {
  to: Array<string | null | undefined>;
  subject?: string;
  body?: string;
}

/**
 * One address as the recipient part of a mailto: link. Everything but the "@" is encoded, so a
 * stored address such as "x@y.fr?cc=…" stays one address and never adds copies or attachments.
 */
export function mailtoAddress(address: string): string {
  return encodeURIComponent(address).replace(/%40/g, '@');
}

/** A mailto: address to the valid recipients, or null when there is none. */
export function mailtoLink({ to, subject, body }: MailtoArgs): string | null {
  const recipients = to.filter(isValidEmail).map((address) => mailtoAddress(address!.trim()));
  if (recipients.length === 0) return null;
  const params: string[] = [];
  if (subject) params.push(`subject=${encodeURIComponent(subject)}`);
  if (body) params.push(`body=${encodeURIComponent(body)}`);
  return `mailto:${recipients.join(',')}${params.length > 0 ? `?${params.join('&')}` : ''}`;
}
