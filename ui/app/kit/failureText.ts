// What a failure says to the user. The host answers a failure's kind with its own technical detail
// (English, with paths and system error texts); the user reads instead a short text in the
// interface language chosen by the kind, and the detail goes to the console only.
import { hostErrorKind, type HostErrorKind } from '../../host';
import { translate } from '../i18n';

/** A failure whose message is already written for the user, in the interface language. */
export class UserFacingError extends Error {}

// Kinds without a row read as unexpected: the console holds the detail.
const TEXT_OF_KIND: Partial<Record<HostErrorKind, string>> = {
  disk_full: 'common.erreur.disque_plein',
  denied: 'common.erreur.droits',
  not_found: 'common.erreur.introuvable',
  dialog: 'common.erreur.dialogue',
  database: 'common.erreur.base',
  constraint: 'common.erreur.base',
  damaged: 'common.erreur.base',
  busy: 'common.erreur.occupe',
  unreachable: 'common.erreur.reseau',
  timeout: 'common.erreur.reseau',
  tls: 'common.erreur.reseau',
  smtp_unreachable: 'common.erreur.reseau',
  smtp_connection_lost: 'common.erreur.reseau',
};

/** The failure in the user's words: its own text when it has one for her, else its kind's. */
export function failureText(error: unknown): string {
  if (error instanceof UserFacingError) return error.message;
  const kind = hostErrorKind(error);
  return translate((kind && TEXT_OF_KIND[kind]) ?? 'common.erreur.inattendue');
}
