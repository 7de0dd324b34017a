// Lists kept as JSON text in the settings.

/** The texts of a JSON array; anything unreadable counts as an empty list, non-texts are dropped. */
export function parseTextList(value: string | null): string[] {
  if (!value) return [];
  try {
    const list: unknown = JSON.parse(value);
    return Array.isArray(list) ? list.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}
