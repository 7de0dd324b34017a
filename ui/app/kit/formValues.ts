// Small readers of form fields.

/** The whole number a text starts with ("18 mois" → 18); null for a blank or unreadable text. */
export function parseIntOrNull(text: string): number | null {
  if (text.trim() === '') return null;
  const value = parseInt(text, 10);
  return Number.isFinite(value) ? value : null;
}

export function isNonBlank(text: string): boolean {
  return text.trim() !== '';
}
