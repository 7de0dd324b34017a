// Proof key for the code exchange (RFC 7636, method S256) and the OAuth state, as both providers
// send them.

/** base64url without padding (RFC 4648 section 5). */
export function base64Url(bytes: Uint8Array): string {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function randomBase64Url(length: number): string {
  return base64Url(crypto.getRandomValues(new Uint8Array(length)));
}

/** 64 random bytes: 86 characters. */
export function createCodeVerifier(): string {
  return randomBase64Url(64);
}

/** SHA-256 of the verifier: 43 characters. */
export async function createCodeChallenge(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return base64Url(new Uint8Array(digest));
}

/** 32 random bytes: 43 characters. On the desktop the loopback caller puts its own in its place. */
export function createOAuthState(): string {
  return randomBase64Url(32);
}
