// The warning that follows a run whose result deserves a second look.
import { toast } from '../app/kit';
import type { TranslateOptions } from '../app/i18n';
import { texteAgeMois } from '../app/dates';
import type { AlertePlanning } from './records';

export type Traduire = (key: string, options?: TranslateOptions) => string;

const DUREE_ALERTES_MS = 8000;

/** The alerts whose cause is the library: the toast then leads to it. */
const ALERTES_MATERIEL: ReadonlySet<string> = new Set(['aucun_materiel', 'materiel_limite', 'variete_materiel']);

/** The alert's text, with its numbers, names and ages filled in. */
export function texteAlerte(alerte: AlertePlanning, t: Traduire): string {
  if (!alerte.params) return t(`planning.alertes.${alerte.code}`);
  const { ageMois, ...params } = alerte.params;
  const age = typeof ageMois === 'number' ? { age: texteAgeMois(ageMois, t) } : {};
  return t(`planning.alertes.${alerte.code}`, { ...params, ...age });
}

/**
 * One warning toast listing the alerts, one per line; nothing when there is none. When the
 * library is empty or too small, the toast leads to it.
 */
export function showPlanningAlerts(alertes: AlertePlanning[], t: Traduire, ouvrirMateriel?: () => void): void {
  if (alertes.length === 0) return;
  const description = alertes.map((alerte) => texteAlerte(alerte, t)).join('\n');
  const versMateriel = ouvrirMateriel && alertes.some((alerte) => ALERTES_MATERIEL.has(alerte.code));
  const action = versMateriel ? { action: { label: t('planning.alertes.ouvrir_materiel'), onClick: ouvrirMateriel } } : {};
  toast.warning(t('planning.alertes.title'), { description, duration: DUREE_ALERTES_MS, ...action });
}
