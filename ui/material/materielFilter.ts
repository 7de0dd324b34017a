// The material page's filters and the "cat" address parameter that holds the chosen categories.
import type { Lieu, Materiel } from './materiel';

export interface MaterielFilterValues {
  search: string;
  themes: ReadonlySet<string>;
  categories: readonly string[];
  lieu: Lieu | null;
}

function sharesAny(ids: readonly string[], selected: ReadonlySet<string>): boolean {
  return selected.size === 0 || ids.some((id) => selected.has(id));
}

/** A material passes when it meets every filter that is set; "les_deux" suits either place. */
export function matchesFilters(materiel: Materiel, filters: MaterielFilterValues): boolean {
  const search = filters.search.trim().toLowerCase();
  if (search !== '' && !materiel.nom.toLowerCase().includes(search)) return false;
  if (!sharesAny(materiel.themes, filters.themes)) return false;
  if (!sharesAny(materiel.categories, new Set(filters.categories))) return false;
  if (filters.lieu === null) return true;
  return materiel.lieu === filters.lieu || materiel.lieu === 'les_deux';
}

export const CATEGORIES_PARAM = 'cat';

/** The category ids the address holds: "cat" split on commas, empty parts dropped. */
export function readCategoriesParam(params: URLSearchParams): string[] {
  return (params.get(CATEGORIES_PARAM) ?? '').split(',').filter((id) => id !== '');
}

/** The address parameters with the given categories, or without "cat" when there are none. */
export function withCategoriesParam(params: URLSearchParams, ids: readonly string[]): URLSearchParams {
  const next = new URLSearchParams(params);
  if (ids.length === 0) next.delete(CATEGORIES_PARAM);
  else next.set(CATEGORIES_PARAM, ids.join(','));
  return next;
}
