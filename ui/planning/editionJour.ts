// The day editor's own rules: a manual pick of a catalogue activity and the picker's search.
import type { Activite } from '../catalogue';
import { decouperMateriel } from './generateur';
import { enfantsAPartStockes, enfantsDeLActivite, repartirEnfants } from './participants';
import type { ActivitePlanifiee, EnfantPlanning, PlagePlanifiee } from './records';

export const RAISON_CHOIX_MANUEL = 'choix manuel';

/**
 * The planned activity that replaces the slot's own; it keeps the length it replaces, and the
 * children of the slot: given the children of the day, those the new activity suits take part
 * and the others are named as kept apart, as in a generated plan.
 */
export function activiteManuelle(activite: Activite, precedente: ActivitePlanifiee | undefined, enfantsDuJour: readonly EnfantPlanning[] = []): ActivitePlanifiee {
  const duGroupe = precedente ? enfantsDeLActivite(precedente) : [];
  const groupe = enfantsDuJour.filter((e) => duGroupe.length === 0 || duGroupe.includes(e.id));
  const repartition = groupe.length > 0 ? repartirEnfants(activite, groupe) : null;
  const enfantsAPart = repartition ? enfantsAPartStockes(repartition.aPart) : undefined;
  return {
    activiteId: activite.id,
    titre: activite.titre,
    themes: [activite.theme_principal, ...activite.themes_secondaires],
    enfantsConcernes: repartition ? repartition.concernes.map((e) => e.id) : precedente ? [...precedente.enfantsConcernes] : [],
    duree: precedente ? precedente.duree : activite.duree_min_min,
    materielRequis: decouperMateriel(activite.materiel_texte),
    raisonsDuChoix: [RAISON_CHOIX_MANUEL],
    ...(enfantsAPart ? { enfantsAPart } : {}),
  };
}

export function copierPlages(plages: readonly PlagePlanifiee[]): PlagePlanifiee[] {
  return plages.map((p) => structuredClone(p));
}

/** Lower case, decomposed, without any diacritic: "Motricité" and "motricite" meet. */
export function plierRecherche(texte: string): string {
  return texte.toLowerCase().normalize('NFD').replace(/\p{Diacritic}/gu, '');
}

/** The catalogue filtered by title and theme ids; an empty query lists it whole, in its order. */
export function rechercherActivites(catalogue: readonly Activite[], requete: string): Activite[] {
  const pliee = plierRecherche(requete.trim());
  if (pliee === '') return [...catalogue];
  return catalogue.filter((a) =>
    plierRecherche([a.titre, a.theme_principal, ...a.themes_secondaires].join(' ')).includes(pliee),
  );
}
