// Settings: the first-run wizard, its stored state, and the profile section.
export { OnboardingWizard, type OnboardingWizardProps } from './wizard/OnboardingWizard';
export { loadWizardState, type WizardState } from './wizard/wizardState';
export { ProfilSection } from './profil/ProfilSection';
export { loadProfilComplet, saveProfilComplet, type ProfilComplet } from './profil/profil';
