import type { CSSProperties } from 'react';
import { useTranslation } from '../app/i18n';
import { cn } from '../app/kit';
import { hexToRgba } from './materiel';
import { useThemesMaterielStore } from './stores';
import { themeDisplayName } from './themeName';

const DEFAULT_EMOJI = '📦';

export interface ThemeIconProps {
  themeId: string | null | undefined;
  /** Side in pixels; without it the square fills its container. */
  size?: number;
  style?: CSSProperties;
  rounded?: 'lg' | 'md';
  className?: string;
}

/** A material theme's emoji on its colour: the picture of a material that has no photo. */
export function ThemeIcon({ themeId, size, style, rounded = 'lg', className }: ThemeIconProps) {
  const { t } = useTranslation();
  const theme = useThemesMaterielStore((state) => state.getById(themeId));
  const label = theme
    ? t('materiel.avatar.aria.theme', { theme: themeDisplayName(theme, t) })
    : t('materiel.avatar.aria.default');
  const box: CSSProperties = size ? { width: size, height: size } : { width: '100%', height: '100%' };
  return (
    <div
      role="img"
      aria-label={label}
      className={cn(
        'flex shrink-0 items-center justify-center',
        rounded === 'lg' ? 'rounded-lg' : 'rounded-md',
        !theme && 'bg-secondary',
        className,
      )}
      style={{ ...box, backgroundColor: theme ? hexToRgba(theme.color, 0.18) : undefined, ...style }}
    >
      <span aria-hidden="true" style={{ fontSize: size ? size * 0.45 : '3rem', lineHeight: 1 }}>
        {theme?.emoji ?? DEFAULT_EMOJI}
      </span>
    </div>
  );
}
