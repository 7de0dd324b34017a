// The material library: records, repository, shared stores, the material page and dialog, and
// the theme settings.
import { lazyPage } from '../app/kit';
export * from './materiel';
export * from './materielRepo';
export * from './themesRepo';
export { loadCategoriesTree } from './categoriesRepo';
export * from './stores';
export { themeDisplayName } from './themeName';
export { categorieDisplayName } from './categorieName';
export { LIEU_ALIASES, applySuggestion, readPhotoForAi, type SuggestionTarget } from './aiSuggestion';
export { useMaterielAiSuggestion, type MaterielAiSuggestion } from './useMaterielAiSuggestion';
export { CategoriePicker, type CategoriePickerProps } from './CategoriePicker';
export { FilterChip, type FilterChipProps } from './FilterChip';
export { CategoriesFilterChip, MaterielFilters } from './MaterielFilters';
export { MaterielCard } from './MaterielCard';
export { ThemeIcon, type ThemeIconProps } from './ThemeIcon';
export { MaterielFormModal, type MaterielFormModalProps } from './MaterielFormModal';
export const MaterielPage = lazyPage(() => import('./MaterielPage'), (m) => m.MaterielPage);
export { THEME_COLOR_PRESETS, THEME_EMOJI_PRESETS } from './themePresets';
export { ThemeFormModal } from './ThemeFormModal';
export const ThemesMateriel = lazyPage(() => import('./ThemesMateriel'), (m) => m.ThemesMateriel);
