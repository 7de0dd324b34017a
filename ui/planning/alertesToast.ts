// The warning that follows a run whose result deserves a second look.
import { toast } from '../app/kit';
import type { TranslateOptions } from '../app/i18n';
import type { AlertePlanning } from './records';

export type Traduire = (key: string, options?: TranslateOptions) => string;

const DUREE_ALERTES_MS = 8000;

/** The alert's text, with its numbers filled in. */
export function texteAlerte(alerte: AlertePlanning, t: Traduire): string {
  return t(`planning.alertes.${alerte.code}`, alerte.params ? { ...alerte.params } : undefined);
}

/** One warning toast listing the alerts, one per line; nothing when there is none. */
export function showPlanningAlerts(alertes: AlertePlanning[], t: Traduire): void {
  if (alertes.length === 0) return;
  const description = alertes.map((alerte) => texteAlerte(alerte, t)).join('\n');
  toast.warning(t('planning.alertes.title'), { description, duration: DUREE_ALERTES_MS });
}
