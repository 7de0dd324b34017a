// What a planned or picked activity means for the children of the day: whom its age range leaves
// out, and whose allergy it may touch. The day editor, the picker and the today screen show it.
import { famillesAllergenes, libellesFamilles, type Activite, type FamilleAllergene } from '../catalogue';
import type { TranslateOptions } from '../app/i18n';
import { texteAgeMois } from '../app/dates';
import { enfantsNonAdaptes, famillesDansActivite } from './filtres';
import type { EnfantPlanning } from './records';

type Traduire = (key: string, options?: TranslateOptions) => string;

/** "pas adaptée à Noah, 6 mois ; Tom, 5 ans", or nothing when the activity suits every child of known age. */
export function texteNonAdaptes(
  activite: Pick<Activite, 'age_min_mois' | 'age_max_mois'>,
  enfants: readonly EnfantPlanning[],
  t: Traduire,
  maintenant: Date = new Date(),
): string | null {
  const horsAge = enfantsNonAdaptes(activite, enfants, maintenant);
  if (horsAge.length === 0) return null;
  const noms = horsAge.map(({ enfant, ageMois }) => `${enfant.prenom ?? ''}, ${texteAgeMois(ageMois, t)}`).join(' ; ');
  return t('planning.pas_adaptee', { enfants: noms });
}

/** The children whose allergies the activity's texts name, and the families named. */
export interface ConflitAllergies {
  prenoms: string[];
  familles: FamilleAllergene[];
}

export function conflitAllergies(activite: Activite, enfants: readonly EnfantPlanning[]): ConflitAllergies | null {
  const prenoms: string[] = [];
  const familles = new Set<FamilleAllergene>();
  for (const enfant of enfants) {
    const touchees = famillesDansActivite(activite, famillesAllergenes(enfant.allergies));
    if (touchees.length === 0) continue;
    prenoms.push(enfant.prenom ?? '');
    for (const famille of touchees) familles.add(famille);
  }
  return prenoms.length > 0 ? { prenoms, familles: [...familles] } : null;
}

/** The conflict's names and families as the texts that show it take them. */
export function valeursConflit(conflit: ConflitAllergies, t: Traduire): { prenoms: string; familles: string } {
  return { prenoms: conflit.prenoms.join(', '), familles: libellesFamilles(conflit.familles, t) };
}
