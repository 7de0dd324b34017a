// The material library: records, repository, shared stores, the theme icon, the material page and
// dialog, and the theme settings.
import { lazyPage } from '../app/kit';
export { hexToRgba, type Lieu, type Materiel, type MaterielInput } from './materiel';
export * from './materielRepo';
export { useCategoriesMaterielStore, useThemesMaterielStore } from './stores';
export { ThemeIcon } from './ThemeIcon';
export { MaterielFormModal } from './MaterielFormModal';
export const MaterielPage = lazyPage(() => import('./MaterielPage'), (m) => m.MaterielPage);
export const ThemesMateriel = lazyPage(() => import('./ThemesMateriel'), (m) => m.ThemesMateriel);
