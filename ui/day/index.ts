// The structure of the day: slot kinds, day profiles and their slots, rituals and planning rules.
import { lazyPage } from '../app/kit';
export { PLAGE_TYPES, PLAGE_TYPE_LABELS, estProtegeeParDefaut, type PlageType } from './plageTypes';
export type { PlanningPreferences, VarieteParJour } from './planningPreferences';
export {
  PLAGE_TYPE_COULEURS,
  PLAGE_TYPE_FAMILLES,
  PLAGE_TYPE_STYLES,
  type PlageTypeCouleur,
  type PlageTypeFamille,
  type PlageTypeStyle,
} from './plageTypeStyles';
export { estHeureComplete, findOverlaps, formatHeure, toMinutes } from './heures';
export {
  copyPlages,
  createPlage,
  createProfilJournee,
  createProfilJourneeWithPlages,
  deletePlage,
  deleteProfilJournee,
  getDefaultProfilId,
  listPlages,
  listProfilsJournee,
  renameProfilJournee,
  updatePlage,
  type Plage,
  type PlageACreer,
  type PlageAModifier,
  type ProfilJournee,
} from './profilsJournee';
export {
  PLAGES_PAR_DEFAUT,
  ensureDefaultProfil,
  heuresProfilAm,
  type HeuresProfilAm,
  type PlageModele,
} from './profilParDefaut';
export {
  REGLES_PAR_DEFAUT,
  VARIETES,
  loadPlanningPreferences,
  loadReglesPlanning,
  normaliserVariete,
  saveReglesPlanning,
  toPlanningPreferences,
  type ReglesPlanning,
} from './reglesPlanning';
export {
  MOMENTS_RITUEL,
  RITUEL_VIDE,
  createRituel,
  deleteRituel,
  libelleMoment,
  listRituels,
  updateRituel,
  type MomentRituel,
  type Rituel,
  type RituelValeurs,
} from './rituels';
export { lireNombreBorne } from './nombreBorne';
export { CaseACocher, type CaseACocherProps } from './CaseACocher';
export { ChampNombreBorne, type ChampNombreBorneProps } from './ChampNombreBorne';
export const ReglesSection = lazyPage(() => import('./ReglesSection'), (m) => m.ReglesSection);
export { RituelFormModal, type RituelFormModalProps } from './RituelFormModal';
export const RituelsSection = lazyPage(() => import('./RituelsSection'), (m) => m.RituelsSection);
export { ChampHeure, type ChampHeureProps } from './ChampHeure';
export { HorairesLegende } from './HorairesLegende';
export const HorairesSection = lazyPage(() => import('./HorairesSection'), (m) => m.HorairesSection);
export { HorairesTimeline, type HorairesTimelineProps } from './HorairesTimeline';
export { PlageCard, type PlageCardProps } from './PlageCard';
export { PLAGE_VIDE, PlageFormModal, type PlageFormModalProps, type PlageValeurs } from './PlageFormModal';
export { ProfilNameModal, type ProfilNameModalProps } from './ProfilNameModal';
export { ProfilSelector, type ProfilSelectorProps } from './ProfilSelector';
