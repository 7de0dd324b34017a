// Settings: the first-run wizard, its stored state, the profile section and the data reset.
import { lazyPage } from '../app/kit';
export { OnboardingWizard, type OnboardingWizardProps } from './wizard/OnboardingWizard';
export { loadWizardState, type WizardState } from './wizard/wizardState';
export const ProfilSection = lazyPage(() => import('./profil/ProfilSection'), (m) => m.ProfilSection);
export { RESET_CATEGORIES, resetCategories, type ResetCategoryId } from './reset';
export const ReinitialisationSection = lazyPage(() => import('./reset/ReinitialisationSection'), (m) => m.ReinitialisationSection);
