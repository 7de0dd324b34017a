// The token endpoint's side of a sign-in, alike for both providers: a form POST whose answer
// becomes the connection's credentials.
import type { CloudCredentials } from './cloudProvider';
import { cloudFetch } from './cloudRequest';

interface TokenAnswer {
  access_token?: unknown;
  refresh_token?: unknown;
  expires_in?: unknown;
}

/**
 * POSTs `fields` (in their order) as a form. A refusal throws `failure` + status + " " + the
 * answer's text; a token endpoint's error answer holds no secret. The credentials keep
 * `refreshToken` when the answer brings none.
 */
export async function requestTokens(
  url: string,
  fields: [string, string][],
  failure: string,
  refreshToken = '',
): Promise<CloudCredentials> {
  const response = await cloudFetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams(fields).toString(),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${failure}${response.status} ${text}`);
  let answer: TokenAnswer = {};
  try {
    answer = JSON.parse(text) as TokenAnswer;
  } catch {
    // handled below: an answer without a token is a refusal
  }
  // The body of an accepted answer may hold tokens: it is never repeated in a message.
  if (typeof answer?.access_token !== 'string' || answer.access_token === '')
    throw new Error(`${failure}${response.status} réponse sans access_token`);
  const lifetime = Number(answer.expires_in);
  return {
    accessToken: answer.access_token,
    refreshToken: typeof answer.refresh_token === 'string' ? answer.refresh_token : refreshToken,
    expiresAt: answer.expires_in != null && Number.isFinite(lifetime) ? new Date(Date.now() + lifetime * 1000).toISOString() : '',
  };
}
