// What a failure says to the user. The host answers failures in its own technical words (English,
// with paths and system error texts); the user reads instead a short text in the interface
// language chosen by the kind of failure, and the raw text goes to the console only.
import { translate } from '../i18n';

/** A failure whose message is already written for the user, in the interface language. */
export class UserFacingError extends Error {}

// The first kind whose piece appears in the lower-cased failure text names it.
const KINDS: ReadonlyArray<{ key: string; pieces: readonly string[] }> = [
  { key: 'common.erreur.disque_plein', pieces: ['no space left', 'disk quota', 'database or disk is full'] },
  {
    key: 'common.erreur.droits',
    pieces: ['permission denied', 'forbidden path', 'not allowed', 'read-only file system', 'operation not permitted'],
  },
  { key: 'common.erreur.introuvable', pieces: ['no such file', 'not found', 'does not exist'] },
  { key: 'common.erreur.dialogue', pieces: ['dialog'] },
  { key: 'common.erreur.base', pieces: ['database', 'sqlite', 'sql '] },
  { key: 'common.erreur.reseau', pieces: ['network', 'timed out', 'connection', 'could not resolve', 'failed to fetch'] },
];

function rawText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** The failure in the user's words: its own text when it has one for her, else its kind's. */
export function failureText(error: unknown): string {
  if (error instanceof UserFacingError) return error.message;
  const lower = rawText(error).toLowerCase();
  const kind = KINDS.find((k) => k.pieces.some((p) => lower.includes(p)));
  return translate(kind?.key ?? 'common.erreur.inattendue');
}
