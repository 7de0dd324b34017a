// Reading the stored slots of a plan. Rows also come from the companion application through the
// sync, so a row is checked before any screen trusts it: a plan that does not hold what the
// screens read is treated as no plan rather than breaking the page that shows it.
import type { PlagePlanifiee } from './records';

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isText = (v: unknown): v is string => typeof v === 'string';
const isList = (v: unknown): boolean => Array.isArray(v);

const LISTES_ACTIVITE = ['themes', 'enfantsConcernes', 'materielRequis', 'raisonsDuChoix'] as const;

const estEnfantAPart = (v: unknown): boolean => isObject(v) && typeof v.id === 'number' && isText(v.raison);

function estActivitePlanifiee(v: unknown): boolean {
  if (!isObject(v) || !isText(v.activiteId) || !isText(v.titre)) return false;
  if (v.enfantsAPart !== undefined && !(Array.isArray(v.enfantsAPart) && v.enfantsAPart.every(estEnfantAPart))) return false;
  return LISTES_ACTIVITE.every((key) => isList(v[key]));
}

function estPlagePlanifiee(v: unknown): v is PlagePlanifiee {
  if (!isObject(v)) return false;
  if (typeof v.plageHoraireId !== 'number' || !Number.isFinite(v.plageHoraireId)) return false;
  if (![v.heureDebut, v.heureFin, v.type, v.nom].every(isText)) return false;
  return v.activite === undefined || estActivitePlanifiee(v.activite);
}

/** The slots of a stored `plages_json`, or null when it is not JSON or not a list of planned slots. */
export function lirePlagesPlanifiees(json: unknown): PlagePlanifiee[] | null {
  if (!isText(json)) return null;
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    return null;
  }
  return Array.isArray(value) && value.every(estPlagePlanifiee) ? value : null;
}
