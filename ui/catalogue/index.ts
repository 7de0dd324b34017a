// The activity catalogue: the activity record, its reading in the interface language and the
// activity-to-material map, the theme chips; the text folding and the allergen families that
// several records need.
export { TEXT_FIELDS, type Activite, type Lieu } from './activite';
export { loadActiviteMaterielMapping, loadActivites, seedCatalogue } from './activitesRepo';
export { CORE_CATALOGUE, SEASONAL_CATALOGUE } from './builtin';
export { setCatalogueLanguage, translateActivite } from './catalogue';
export { motsSignificatifs, memoParTexte, normaliserTexte } from './texte';
export { THEME_CHIP_STYLES, themeChipStyle, type ThemeChipStyle } from './themeChips';
export { ThemeChip } from './ThemeChip';
export {
  alimentsNommes,
  estFamilleReglementaire,
  famillesAllergenes,
  libellesFamilles,
  preparerTexteAllergenes,
  texteNommeFamille,
  type FamilleAllergene,
  type TexteAllergenes,
} from './allergenes';
