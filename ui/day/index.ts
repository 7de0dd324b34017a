// The structure of the day: slot kinds and their look, day profiles and their slots, rituals and planning rules.
import { lazyPage } from '../app/kit';
export { PLAGE_TYPES, type PlageType } from './plageTypes';
export type { PlanningPreferences, VarieteParJour } from './planningPreferences';
export { PLAGE_TYPE_STYLES, type PlageTypeStyle } from './plageTypeStyles';
export { estHeureComplete, toMinutes } from './heures';
export { getDefaultProfilId, listPlages, listProfilsJournee, type Plage, type ProfilJournee } from './profilsJournee';
export { PLAGES_PAR_DEFAUT, ensureDefaultProfil, type PlageModele } from './profilParDefaut';
export { loadPlanningPreferences } from './reglesPlanning';
export const ReglesSection = lazyPage(() => import('./ReglesSection'), (m) => m.ReglesSection);
export const RituelsSection = lazyPage(() => import('./RituelsSection'), (m) => m.RituelsSection);
export const HorairesSection = lazyPage(() => import('./HorairesSection'), (m) => m.HorairesSection);
