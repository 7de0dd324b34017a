// What a planned or picked activity means for the children of the day: whom its age range leaves
// out, who is kept apart from it and why, and whose allergy it may touch. The day card and editor,
// the picker, the today screen and the printed plan show it.
import { famillesAllergenes, libellesFamilles, type Activite, type FamilleAllergene } from '../catalogue';
import type { TranslateOptions } from '../app/i18n';
import { ageEnMois, texteAgeMois } from '../app/dates';
import { enfantsNonAdaptes, famillesDansActivite } from './filtres';
import { AGE_MIN_ACTIVITES } from './participants';
import type { ActivitePlanifiee, EnfantAPart, EnfantPlanning, PlagePlanifiee } from './records';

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

type EnfantNomme = Pick<EnfantPlanning, 'date_naissance'> & { prenom?: string };

/** "Noah (8 mois, trop jeune pour cette activité)": a child kept apart, its age and why. */
function texteEnfantAPart(aPart: EnfantAPart, enfant: EnfantNomme, t: Traduire, maintenant: Date): string {
  const age = ageEnMois(enfant.date_naissance, maintenant);
  const bebe = aPart.raison === 'age' && age !== null && age < AGE_MIN_ACTIVITES;
  const raison = t(`planning.a_part.raison.${bebe ? 'bebe' : aPart.raison}`);
  const details = [aPart.raison !== 'groupe' && age !== null ? texteAgeMois(age, t) : null, raison].filter(Boolean);
  return `${enfant.prenom ?? ''} (${details.join(', ')})`;
}

/**
 * "à part : Noah (8 mois, trop jeune pour cette activité) ; Lina (…)", or null when every child
 * of the slot takes part. A child no longer among `enfantsParId` is not named.
 */
export function texteAPart(
  activite: Pick<ActivitePlanifiee, 'enfantsAPart'>,
  enfantsParId: ReadonlyMap<number, EnfantNomme>,
  t: Traduire,
  maintenant: Date = new Date(),
): string | null {
  const noms = (activite.enfantsAPart ?? []).flatMap((aPart) => {
    const enfant = enfantsParId.get(aPart.id);
    return enfant ? [texteEnfantAPart(aPart, enfant, t, maintenant)] : [];
  });
  return noms.length > 0 ? t('planning.a_part.ligne', { enfants: noms.join(' ; ') }) : null;
}

/** The first names of the children kept apart from at least one activity of the day, once each. */
export function prenomsAPartDuJour(plages: readonly PlagePlanifiee[], enfantsParId: ReadonlyMap<number, { prenom?: string }>): string[] {
  const ids = new Set(plages.flatMap((p) => (p.activite?.enfantsAPart ?? []).map((e) => e.id)));
  return [...ids].flatMap((id) => enfantsParId.get(id)?.prenom ?? []);
}
