// Material themes: the nine built-in pedagogical themes and the user's own. They stay on this
// device, so nothing here goes to the write journal.
import { getDb } from '../db';
import { parseJsonArray, type ThemeMateriel, type ThemeMaterielValues } from './materiel';

const DEFAULT_THEME_EMOJI = '📦';

interface ThemeRow {
  id: string;
  label: string;
  color: string;
  emoji: string;
  ordre: number;
  est_personnel: number;
}

function rowToTheme(row: ThemeRow): ThemeMateriel {
  return {
    id: row.id,
    label: row.label,
    color: row.color,
    emoji: row.emoji,
    ordre: row.ordre,
    estPersonnel: row.est_personnel === 1,
  };
}

function storedEmoji(emoji: string): string {
  return emoji.trim() || DEFAULT_THEME_EMOJI;
}

/** The id part a label gives: accents dropped, lower case, every other run of characters as "_". */
export function slugifyThemeLabel(label: string): string {
  return label
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .trim()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '');
}

/** An id no theme has yet: the label's slug, then slug_2, slug_3… */
export async function uniqueThemeId(label: string): Promise<string> {
  const base = slugifyThemeLabel(label) || 'theme';
  const db = await getDb();
  let candidate = base;
  for (let n = 2; ; n += 1) {
    const taken = await db.select<{ id: string }>('SELECT id FROM themes_materiel WHERE id = $1', [candidate]);
    if (taken.length === 0) return candidate;
    candidate = `${base}_${n}`;
  }
}

/** The ordre that puts a new theme after every existing one. */
export async function nextThemeOrdre(): Promise<number> {
  const db = await getDb();
  const [row] = await db.select<{ max_ordre: number | null }>('SELECT MAX(ordre) AS max_ordre FROM themes_materiel');
  return (row?.max_ordre ?? 0) + 1;
}

export async function listThemesMateriel(): Promise<ThemeMateriel[]> {
  const db = await getDb();
  const rows = await db.select<ThemeRow>(
    'SELECT id, label, color, emoji, ordre, est_personnel FROM themes_materiel ORDER BY ordre ASC, label ASC',
  );
  return rows.map(rowToTheme);
}

export async function createThemeMateriel(values: ThemeMaterielValues): Promise<ThemeMateriel> {
  const id = await uniqueThemeId(values.label);
  const ordre = await nextThemeOrdre();
  const label = values.label.trim();
  const emoji = storedEmoji(values.emoji);
  const db = await getDb();
  await db.execute(
    `INSERT INTO themes_materiel (id, label, color, emoji, ordre, est_personnel, date_creation)
     VALUES ($1, $2, $3, $4, $5, $6, $7)`,
    [id, label, values.color, emoji, ordre, 1, new Date().toISOString()],
  );
  return { id, label, color: values.color, emoji, ordre, estPersonnel: true };
}

/** Changes a theme's label, colour and emoji; its id stays whatever the new label. */
export async function updateThemeMateriel(id: string, values: ThemeMaterielValues): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE themes_materiel SET label = $1, color = $2, emoji = $3 WHERE id = $4', [
    values.label.trim(),
    values.color,
    storedEmoji(values.emoji),
    id,
  ]);
}

/** Removes a theme; material items that name it keep its id. */
export async function deleteThemeMateriel(id: string): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM themes_materiel WHERE id = $1', [id]);
}

/** How many material items list the theme; rows whose themes cannot be read do not count. */
export async function countMaterielForTheme(themeId: string): Promise<number> {
  const db = await getDb();
  const rows = await db.select<{ themes_json: string }>('SELECT themes_json FROM materiel WHERE themes_json IS NOT NULL');
  return rows.filter((row) => parseJsonArray(row.themes_json)?.includes(themeId)).length;
}
