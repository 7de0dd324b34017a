// The desktop's end of a sign-in: the host listens on its loopback port (the one its cloud
// settings tell) for the browser's return from the provider, and this module puts a fresh state
// into the authorisation address, opens it in the default browser and turns the host's answer
// into the code or a translated message.
import { translate } from '../../app/i18n';
import { hostErrorKind, invoke, openUrl, type HostErrorKind } from '../../host';

export const OAUTH_LOOPBACK_TIMEOUT_SECS = 180;

// The listener's failures by kind: a port held by another program, a newer sign-in, no return
// in time, a refusal at the provider, and returns that carried another sign-in's state.
export const OAUTH_ERROR_KEYS: Readonly<Partial<Record<HostErrorKind, string>>> = {
  busy: 'reglages.sync.connect_error_busy',
  cancelled: 'reglages.sync.connect_error_cancelled',
  timeout: 'reglages.sync.connect_error_timeout',
  denied: 'reglages.sync.connect_error_denied',
  invalid: 'reglages.sync.connect_error_state',
};

const UNKNOWN_KEY = 'reglages.sync.connect_error_unknown';

/** The translated message of the listener's rejection, chosen by its kind. */
export function oauthErrorMessage(error: unknown): string {
  const kind = hostErrorKind(error);
  return translate((kind && OAUTH_ERROR_KEYS[kind]) ?? UNKNOWN_KEY);
}

/**
 * Opens the authorisation address in the browser once the host's listener holds its port, and
 * resolves with the code the provider returns. When the listener cannot have the port, the browser
 * is not opened and the listener's error is the rejection.
 */
export async function openAuthUrlLoopback(authUrl: string): Promise<string> {
  const state = crypto.randomUUID();
  const url = new URL(authUrl);
  url.searchParams.set('state', state);
  const code = invoke('oauth_loopback_listen', { expectedState: state, timeoutSecs: OAUTH_LOOPBACK_TIMEOUT_SECS }).catch(
    (error: unknown) => {
      console.warn('[oauth-loopback] sign-in not completed:', error);
      throw new Error(oauthErrorMessage(error));
    },
  );
  // Should the listener never be ready, or opening the browser fail, the listener's own end must
  // not surface as unhandled.
  code.catch(() => undefined);
  try {
    await invoke('oauth_loopback_ready', { expectedState: state });
  } catch (error) {
    console.warn('[oauth-loopback] listener not ready:', error);
    throw new Error(oauthErrorMessage(error), { cause: error });
  }
  await openUrl(url.toString());
  return code;
}
