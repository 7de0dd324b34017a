// Erasing the user's data by category, and its settings section.
export { RESET_CATEGORIES, resetCategories, type ResetCategory, type ResetCategoryId } from './resetCategories';
export { ReinitialisationSection } from './ReinitialisationSection';
