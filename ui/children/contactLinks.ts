// Links to call or write to a child's parents, from the stored contact fields.
import { trimmedOrNull } from '../app';
import { intlLocale } from '../app/i18n';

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

/** The parent fields of a child that the contact helpers read. */
export type ParentFields = Record<
  'parent1_nom' | 'parent1_tel' | 'parent1_email' | 'parent2_nom' | 'parent2_tel' | 'parent2_email',
  string | null
>;

export interface ParentContact {
  slot: 'parent1' | 'parent2';
  label: string;
  nom: string | null;
  tel: string | null;
  email: string | null;
}

/** Each parent with at least a name, a number or an address; unnamed ones as "parent 1"/"parent 2". */
export function parentContacts(enfant: ParentFields): ParentContact[] {
  const contacts: ParentContact[] = [];
  for (const [slot, label] of [
    ['parent1', 'parent 1'],
    ['parent2', 'parent 2'],
  ] as const) {
    const nom = trimmedOrNull(enfant[`${slot}_nom`]);
    const tel = trimmedOrNull(enfant[`${slot}_tel`]);
    const email = trimmedOrNull(enfant[`${slot}_email`]);
    if (nom === null && tel === null && email === null) continue;
    contacts.push({ slot, label: nom ?? label, nom, tel, email });
  }
  return contacts;
}

/** The parents' valid addresses, trimmed, each once, parent 1 first. */
export function parentEmails(enfant: ParentFields): string[] {
  const emails = parentContacts(enfant)
    .map((c) => c.email)
    .filter((email): email is string => isValidEmail(email));
  return [...new Set(emails)];
}

/**
 * "1 mai 2026" in the given locale: the text read as a local calendar day. A text that names no
 * day comes back unchanged, so a subject line never shows "Invalid Date".
 */
export function formatLongDate(dateIso: string, locale: string = intlLocale()): string {
  const parts = dateIso.split('-');
  if (parts.length !== 3 || parts.some((p) => !/^\d+$/.test(p))) return dateIso;
  const [year, month, day] = parts.map(Number);
  const date = new Date(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return dateIso;
  return new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'long', year: 'numeric' }).format(date);
}
