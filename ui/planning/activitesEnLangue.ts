// A stored plan keeps the texts of the language it was made in. The screens and the printed plan
// show a built-in activity in the interface language of the moment instead, looked up by its id
// in the catalogue as last read; a personal activity, or one the catalogue no longer holds, keeps
// the texts stored with the plan. Only what is shown changes: the stored plan is never rewritten.
import type { Activite } from '../catalogue';
import { translate } from '../app/i18n';
import { ID_MOTRICITE_LIBRE, decouperMateriel } from './generateur';
import type { PlanningDuJour } from './planningRepo';
import type { ActivitePlanifiee, PlagePlanifiee } from './records';

export type CatalogueParId = ReadonlyMap<string, Activite>;

export function catalogueParId(catalogue: readonly Activite[]): Map<string, Activite> {
  return new Map(catalogue.map((a) => [a.id, a]));
}

// The optional texts a planned activity may carry, with the catalogue field each one comes from.
const TEXTES_OPTIONNELS = [
  ['deroule', 'deroule'],
  ['variations', 'variations'],
  ['benefices', 'benefices'],
  ['conseilsSecurite', 'conseils_securite'],
] as const satisfies ReadonlyArray<readonly [keyof ActivitePlanifiee, keyof Activite]>;

/** The planned activity with the texts of its built-in activity; the optional texts it holds only. */
export function activiteEnLangue(activite: ActivitePlanifiee, catalogue: CatalogueParId): ActivitePlanifiee {
  if (activite.activiteId === ID_MOTRICITE_LIBRE) return motriciteLibreEnLangue(activite);
  const source = catalogue.get(activite.activiteId);
  if (!source || source.est_personnel) return activite;
  const vue: ActivitePlanifiee = { ...activite, titre: source.titre, materielRequis: decouperMateriel(source.materiel_texte) };
  for (const [cle, champ] of TEXTES_OPTIONNELS) {
    if (vue[cle] !== undefined && source[champ]) vue[cle] = source[champ];
  }
  return vue;
}

export function plagesEnLangue(plages: readonly PlagePlanifiee[], catalogue: CatalogueParId): PlagePlanifiee[] {
  return plages.map((p) => (p.activite ? { ...p, activite: activiteEnLangue(p.activite, catalogue) } : p));
}

export function plansEnLangue(plans: readonly PlanningDuJour[], catalogue: CatalogueParId): PlanningDuJour[] {
  return plans.map((plan) => ({ ...plan, jour: { ...plan.jour, plages: plagesEnLangue(plan.jour.plages, catalogue) } }));
}

/** The babies' time of free movement, whose texts are the interface's own. */
function motriciteLibreEnLangue(activite: ActivitePlanifiee): ActivitePlanifiee {
  const cle = (champ: string) => translate(`planning.motricite_libre.${champ}`);
  const vue: ActivitePlanifiee = { ...activite, titre: cle('titre'), materielRequis: [cle('materiel')] };
  if (vue.deroule !== undefined) vue.deroule = cle('deroule');
  if (vue.benefices !== undefined) vue.benefices = cle('benefices');
  if (vue.conseilsSecurite !== undefined) vue.conseilsSecurite = cle('conseils');
  return vue;
}
