// The chip of each pedagogical theme on the planning views and the activity sheet.

export interface ThemeChipStyle {
  /** French label; shown only when there is no `key` to translate. */
  label: string;
  /** Translation key of the short label; absent for a theme outside the table. */
  key?: string;
  bg: string;
  text: string;
  dot: string;
  bar: string;
}

function chip(label: string, id: string, bg: string, text: string, dot: string, bar: string) {
  return { id, style: { label, key: `themes.short.${id}`, bg, text, dot, bar } };
}

const CHIPS = [
  chip('motricité globale', 'motricite_globale', 'bg-success/15', 'text-success', 'bg-success', 'bg-success'),
  chip('motricité fine', 'motricite_fine', 'bg-warning/20', 'text-foreground', 'bg-warning', 'bg-warning'),
  chip('langage', 'langage', 'bg-primary/15', 'text-primary', 'bg-primary', 'bg-primary'),
  chip('sensoriel', 'sensoriel', 'bg-purple-100', 'text-purple-700', 'bg-purple-500', 'bg-purple-500'),
  chip('jeu symbolique', 'jeu_symbolique', 'bg-pink-100', 'text-pink-700', 'bg-pink-500', 'bg-pink-500'),
  chip('créatif', 'creatif', 'bg-accent/15', 'text-accent', 'bg-accent', 'bg-accent'),
  chip('musical', 'musical', 'bg-indigo-100', 'text-indigo-700', 'bg-indigo-500', 'bg-indigo-500'),
  chip('logique', 'logique', 'bg-cyan-100', 'text-cyan-700', 'bg-cyan-500', 'bg-cyan-500'),
  chip('nature', 'nature', 'bg-emerald-100', 'text-emerald-700', 'bg-emerald-600', 'bg-emerald-600'),
];

/** Chip styles by theme id, in table order. */
export const THEME_CHIP_STYLES: Readonly<Record<string, ThemeChipStyle>> = Object.fromEntries(
  CHIPS.map(({ id, style }) => [id, style]),
);

export const THEME_CHIP_LABELS: readonly string[] = CHIPS.map(({ style }) => style.label);

const FALLBACK: Omit<ThemeChipStyle, 'label'> = {
  bg: 'bg-secondary',
  text: 'text-muted-foreground',
  dot: 'bg-muted-foreground',
  bar: 'bg-muted-foreground',
};

function fold(text: string): string {
  return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
}

/** The chip of a theme named by its id or its French label; an unknown theme keeps its text. */
export function themeChipStyle(text: string): ThemeChipStyle {
  const folded = fold(text);
  const found = CHIPS.find(({ id, style }) => id === folded || fold(style.label) === folded);
  return found ? found.style : { ...FALLBACK, label: text };
}
