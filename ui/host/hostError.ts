// A failed host call. The host answers a kind and a detail: pages choose what the user reads from
// the kind alone (a table per page), and the detail, the host's own words, goes to the console.
// The names are the host's (host/framework/failure.hpp).

export const HOST_ERROR_KINDS = [
  'invalid',
  'not_found',
  'denied',
  'disk_full',
  'busy',
  'too_large',
  'damaged',
  'unsupported',
  'timeout',
  'unreachable',
  'cancelled',
  'database',
  'constraint',
  'dialog',
  'no_password',
  'not_backup',
  'no_database',
  'newer_version',
  'tls',
  'tls_certificate',
  'smtp_unreachable',
  'smtp_auth',
  'smtp_app_password',
  'smtp_no_starttls',
  'smtp_sender_refused',
  'smtp_invalid_sender',
  'smtp_message_refused',
  'smtp_refused',
  'smtp_connection_lost',
  'smtp_protocol',
  'smtp_request',
  'failed',
  'internal',
] as const;
export type HostErrorKind = (typeof HOST_ERROR_KINDS)[number];

const KNOWN = new Set<string>(HOST_ERROR_KINDS);

/**
 * A host call's failure. `message` is the detail, so that console lines and older callers that
 * log the message read as before.
 */
export class HostError extends Error {
  readonly kind: HostErrorKind;
  readonly detail: string;

  constructor(kind: HostErrorKind, detail: string) {
    super(detail);
    this.name = 'HostError';
    this.kind = kind;
    this.detail = detail;
  }
}

/** The host's answer to a failed call as a HostError; a kind this build does not know is `failed`. */
export function toHostError(answer: unknown): HostError {
  if (answer instanceof HostError) return answer;
  if (typeof answer === 'object' && answer !== null && 'kind' in answer && 'detail' in answer) {
    const { kind, detail } = answer as { kind: unknown; detail: unknown };
    return new HostError(typeof kind === 'string' && KNOWN.has(kind) ? (kind as HostErrorKind) : 'failed', String(detail));
  }
  // The transport's own failures (a refused request, a lost connection to the test bridge).
  return new HostError('failed', answer instanceof Error ? answer.message : String(answer));
}

/** The kind of a host failure, or null for any other error. */
export function hostErrorKind(error: unknown): HostErrorKind | null {
  return error instanceof HostError ? error.kind : null;
}
