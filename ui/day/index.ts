// The structure of the day: slot kinds, day profiles and their slots, rituals and planning rules.
export { PLAGE_TYPES, PLAGE_TYPE_LABELS, type PlageType } from './plageTypes';
