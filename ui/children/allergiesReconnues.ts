// What the planner will make of an allergies text, told under the field where it is typed: the
// minder sees at once whether "APLV" or "cacahouètes" were understood, and which other foods
// ("fraises") it keeps out as she wrote them.
import { alimentsNommes, estFamilleReglementaire, famillesAllergenes, libellesFamilles } from '../catalogue';

type Traduire = (key: string, options?: Record<string, unknown>) => string;

/** The line under the allergies field; nothing for an empty text. */
export function ligneAllergiesReconnues(allergies: string, t: Traduire): string | undefined {
  if (allergies.trim() === '') return undefined;
  const familles = famillesAllergenes(allergies).filter(estFamilleReglementaire);
  // The other foods she named, in her own words: they are kept out as written.
  const aliments = alimentsNommes(allergies);
  if (familles.length === 0 && aliments.length === 0) return t('enfants.form.allergies_non_reconnues');
  const lignes = [
    ...(familles.length > 0 ? [t('enfants.form.allergies_reconnues', { familles: libellesFamilles(familles, t) })] : []),
    ...(aliments.length > 0 ? [t('enfants.form.allergies_aussi', { aliments: aliments.join(', ') })] : []),
  ];
  return lignes.join(' · ');
}
