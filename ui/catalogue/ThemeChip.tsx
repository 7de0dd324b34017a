import { useTranslation } from '../app/i18n';
import { cn } from '../app/kit';
import { themeChipStyle } from './themeChips';

/** A theme's pill: its short label in its colours; a theme outside the table keeps its text. */
export function ThemeChip({ theme, className }: { theme: string; className?: string }) {
  const { t } = useTranslation();
  const style = themeChipStyle(theme);
  return (
    <span className={cn('rounded-full px-2 py-0.5 text-xs', style.bg, style.text, className)}>
      {style.key ? t(style.key) : style.label}
    </span>
  );
}
