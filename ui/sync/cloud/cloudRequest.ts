// Every request to the cloud services goes through `cloudFetch`: bounded in time until the answer
// begins (connection included) and as a whole (the body read here), so that a stalled service
// never holds a cycle, a sign-in or a disconnection, and bounded in size as it is read, whatever
// the listing or the answer's headers declared. The requests of a sync cycle belong to its scope,
// which a disconnection stops at once instead of waiting for them.
import { readBodyAtMost } from '../../app/fetch';

export interface CloudRequestLimits {
  /** Until the answer's status and headers have arrived. */
  connectMs: number;
  /** The whole request, the answer's body included. */
  totalMs: number;
  /** The most bytes of an answer's body read; past them the request fails. */
  maxBytes: number;
}

// A segment is at most a few MiB; two minutes leave room for a slow line. No file of the sync
// folder is read past 64 MiB (the sync cycle skips larger ones from their listed size already).
export const DEFAULT_CLOUD_REQUEST_LIMITS: CloudRequestLimits = { connectMs: 30_000, totalMs: 120_000, maxBytes: 64 * 1024 * 1024 };

let limits = DEFAULT_CLOUD_REQUEST_LIMITS;

/** Sets the bounds of the requests started from now on (the defaults for those not given). */
export function setCloudRequestLimits(next: Partial<CloudRequestLimits> = {}): void {
  limits = { ...DEFAULT_CLOUD_REQUEST_LIMITS, ...next };
}

export class CloudTimeoutError extends Error {}
export class CloudAnswerTooLargeError extends Error {}

let cycleScope: AbortController | null = null;

/** Runs a sync cycle's work; its requests end as soon as `stopCloudCycle` is called. */
export async function inCloudCycle<T>(work: () => Promise<T>): Promise<T> {
  const scope = new AbortController();
  cycleScope = scope;
  try {
    return await work();
  } finally {
    if (cycleScope === scope) cycleScope = null;
  }
}

/** Ends the requests of the cycle under way, and fails the ones it would start. */
export function stopCloudCycle(reason: string): void {
  cycleScope?.abort(new Error(reason));
}

/** `fetch` with the bounds above; the answer comes with its body already read. */
export async function cloudFetch(url: string, init: RequestInit = {}): Promise<Response> {
  const { connectMs, totalMs, maxBytes } = limits;
  const scope = cycleScope?.signal;
  if (scope?.aborted) throw scope.reason;
  const controller = new AbortController();
  const stop = (reason: unknown) => controller.abort(reason);
  const onScope = () => stop(scope?.reason);
  scope?.addEventListener('abort', onScope);
  const total = setTimeout(() => stop(new CloudTimeoutError(`[cloud] requête sans fin au bout de ${totalMs / 1000} s : ${url}`)), totalMs);
  const connect = setTimeout(
    () => stop(new CloudTimeoutError(`[cloud] pas de réponse au bout de ${connectMs / 1000} s : ${url}`)),
    connectMs,
  );
  try {
    const response = await fetch(url, { ...init, signal: controller.signal });
    clearTimeout(connect);
    const body = await readBodyAtMost(response, maxBytes);
    if (!body) {
      const error = new CloudAnswerTooLargeError(`[cloud] réponse de plus de ${maxBytes} octets, lecture arrêtée : ${url}`);
      stop(error);
      throw error;
    }
    return new Response(response.status === 204 || response.status === 304 ? null : (body as BodyInit), {
      status: response.status,
      statusText: response.statusText,
      headers: response.headers,
    });
  } catch (error) {
    // The reason given to `abort` tells a time-out, a disconnection or an answer too large from a
    // network failure.
    throw controller.signal.aborted ? controller.signal.reason : error;
  } finally {
    clearTimeout(connect);
    clearTimeout(total);
    scope?.removeEventListener('abort', onScope);
  }
}
