import type { translate } from '../app/i18n';
import type { CategorieMateriel } from './materiel';

/**
 * How screens name a family or category: a built-in one in the interface language by its id, a
 * personal one as typed. A built-in id that the dictionaries do not know (a newer tree reached
 * through sync) keeps its stored label rather than showing a key.
 */
export function categorieDisplayName(categorie: CategorieMateriel, t: typeof translate): string {
  if (categorie.estPersonnel) return categorie.label;
  const key = `materiel.categories.${categorie.estFamille ? 'familles' : 'cats'}.${categorie.id}`;
  const text = t(key);
  return text === key ? categorie.label : text;
}
