// Settings: the first-run wizard, its stored state, the profile section and the data reset.
export { OnboardingWizard, type OnboardingWizardProps } from './wizard/OnboardingWizard';
export { loadWizardState, type WizardState } from './wizard/wizardState';
export { ProfilSection } from './profil/ProfilSection';
export { loadProfilComplet, saveProfilComplet, type ProfilComplet } from './profil/profil';
export { RESET_CATEGORIES, ReinitialisationSection, resetCategories, type ResetCategoryId } from './reset';
