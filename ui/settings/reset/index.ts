// Erasing the user's data by category (its settings section loads on its first visit).
export { RESET_CATEGORIES, resetCategories, type ResetCategoryId } from './resetCategories';
