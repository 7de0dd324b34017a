// Settings: the first-run wizard, its stored state, the profile section, the export folder's
// section and the data reset.
import { lazyPage } from '../app/kit';
// Shown only until the first run is done: its code is read when the boot finds it not completed.
export const OnboardingWizard = lazyPage(() => import('./wizard/OnboardingWizard'), (m) => m.OnboardingWizard);
export { loadWizardState } from './wizard/wizardState';
export const ProfilSection = lazyPage(() => import('./profil/ProfilSection'), (m) => m.ProfilSection);
export const DossierExportSection = lazyPage(() => import('./exportFolder/DossierExportSection'), (m) => m.DossierExportSection);
export const ReinitialisationSection = lazyPage(() => import('./reset/ReinitialisationSection'), (m) => m.ReinitialisationSection);
