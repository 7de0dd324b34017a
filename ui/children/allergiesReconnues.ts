// What the planner will make of an allergies text, told under the field where it is typed: the
// minder sees at once whether "APLV" or "cacahouètes" were understood.
import { famillesAllergenes, libellesFamilles } from '../catalogue';

type Traduire = (key: string, options?: Record<string, unknown>) => string;

/** The line under the allergies field; nothing for an empty text. */
export function ligneAllergiesReconnues(allergies: string, t: Traduire): string | undefined {
  if (allergies.trim() === '') return undefined;
  const familles = famillesAllergenes(allergies);
  if (familles.length === 0) return t('enfants.form.allergies_non_reconnues');
  return t('enfants.form.allergies_reconnues', { familles: libellesFamilles(familles, t) });
}
