// The material library: records, repository, shared stores and screens.
export * from './materiel';
export * from './materielRepo';
export * from './themesRepo';
export { loadCategoriesTree } from './categoriesRepo';
export * from './stores';
