import { describe, expect, it } from 'vitest';
import { THEME_CHIP_LABELS, themeChipStyle } from './themeChips';

describe('themeChipStyle', () => {
  it.each([
    ['motricite_globale', 'themes.short.motricite_globale'],
    ['Motricité globale', 'themes.short.motricite_globale'],
    ['  motricité globale ', 'themes.short.motricite_globale'],
    ['JEU SYMBOLIQUE', 'themes.short.jeu_symbolique'],
    ['créatif', 'themes.short.creatif'],
    ['nature', 'themes.short.nature'],
  ])('%j resolves to %s', (text, key) => {
    expect(themeChipStyle(text).key).toBe(key);
  });

  it('keeps an unknown theme as typed, on the neutral style', () => {
    expect(themeChipStyle('Jeux d’eau')).toEqual({
      label: 'Jeux d’eau',
      bg: 'bg-secondary',
      text: 'text-muted-foreground',
      dot: 'bg-muted-foreground',
      bar: 'bg-muted-foreground',
    });
  });

  it('lists the nine labels in table order', () => {
    expect(THEME_CHIP_LABELS).toHaveLength(9);
    expect(THEME_CHIP_LABELS[0]).toBe('motricité globale');
    expect(THEME_CHIP_LABELS[8]).toBe('nature');
  });
});
