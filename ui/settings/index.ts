// Settings: the first-run wizard, its stored state, the profile section, the export folder's
// section and the data reset.
import { lazyPage } from '../app/kit';
export { OnboardingWizard } from './wizard/OnboardingWizard';
export { loadWizardState } from './wizard/wizardState';
export const ProfilSection = lazyPage(() => import('./profil/ProfilSection'), (m) => m.ProfilSection);
export const DossierExportSection = lazyPage(() => import('./exportFolder/DossierExportSection'), (m) => m.DossierExportSection);
export const ReinitialisationSection = lazyPage(() => import('./reset/ReinitialisationSection'), (m) => m.ReinitialisationSection);
