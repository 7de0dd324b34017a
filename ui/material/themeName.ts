import type { translate } from '../app/i18n';
import type { ThemeMateriel } from './materiel';

/** How screens name a theme: a built-in one in the interface language, a personal one as typed. */
export function themeDisplayName(theme: ThemeMateriel, t: typeof translate): string {
  return theme.estPersonnel ? theme.label : t(`themes.${theme.id}`);
}
