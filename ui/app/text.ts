/** The trimmed text, or null when nothing is left: free texts are stored without blank-only values. */
export function trimmedOrNull(text: string | null | undefined): string | null {
  const trimmed = text?.trim() ?? '';
  return trimmed === '' ? null : trimmed;
}
