// The update check: reads the manifest the maker publishes at "<site>/version.json" and tells
// whether it names a version newer than this one. Loaded on demand (boot, dialog, about page).
import { APP_VERSION } from '../app';
import { readBodyAtMost } from '../app/fetch';
import { getSettings, setSettings } from '../db';
import { makerOrigin, openUrl } from '../host';

/** Setting holding the version the user asked never to be offered again at start-up. */
export const UPDATE_SKIPPED_KEY = 'update.skipped_version';

/** A manifest answer must arrive whole within this time, or the check fails. */
export const UPDATE_CHECK_TIMEOUT_MS = 12_000;
/** The manifest is a few lines; a larger answer is not one. */
export const MANIFEST_MAX_BYTES = 64 * 1024;

/** A newer version found by a check. */
export interface UpdateInfo {
  /** The manifest's version, trimmed. */
  version: string;
  /** Always a page of the maker's site (the manifest's own address, or the default download page). */
  downloadUrl: string;
  /** Release notes, trimmed; absent when empty. Plain text, never markup. */
  notes?: string;
}

// parseInt reads what the comparison needs: leading spaces, an optional sign, leading digits.
function versionPart(text: string): number {
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) ? 0 : n;
}

/** True when `candidate` is a later version than `current` (dotted numbers, missing parts 0). */
export function isNewerVersion(candidate: string, current: string): boolean {
  const a = candidate.split('.').map(versionPart);
  const b = current.split('.').map(versionPart);
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? 0;
    const y = b[i] ?? 0;
    if (x !== y) return x > y;
  }
  return false;
}

export function manifestUrl(): string {
  return `${makerOrigin()}/version.json`;
}

export function defaultDownloadPage(): string {
  return `${makerOrigin()}/telecharger`;
}

/**
 * The manifest's "url" when it is an https address on the maker's own site; anything else (another
 * site, another scheme, not a text) gives the default page, so the opener never gets a foreign address.
 */
export function safeDownloadUrl(raw: unknown): string {
  const fallback = defaultDownloadPage();
  if (typeof raw !== 'string' || raw.trim() === '') return fallback;
  let url: URL;
  try {
    url = new URL(raw.trim());
  } catch {
    return fallback;
  }
  if (url.protocol !== 'https:' || url.origin !== new URL(makerOrigin()).origin) return fallback;
  return url.href;
}

async function readCappedBody(response: Response): Promise<string> {
  const declared = Number(response.headers.get('Content-Length') ?? '0');
  if (declared > MANIFEST_MAX_BYTES) throw new Error(`manifest too large (${declared} bytes)`);
  if (!response.body) return response.text();
  const bytes = await readBodyAtMost(response, MANIFEST_MAX_BYTES);
  if (!bytes) throw new Error(`manifest larger than ${MANIFEST_MAX_BYTES} bytes`);
  return new TextDecoder().decode(bytes);
}

/** The manifest's JSON value; fails on no answer in time, a non-success status, or no JSON. */
async function fetchManifest(): Promise<unknown> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), UPDATE_CHECK_TIMEOUT_MS);
  try {
    const response = await fetch(manifestUrl(), { cache: 'no-store', signal: controller.signal });
    if (!response.ok) throw new Error(`manifest answered HTTP ${response.status}`);
    const value: unknown = JSON.parse(await readCappedBody(response));
    if (value === null) throw new Error('manifest is JSON null');
    return value;
  } catch (e) {
    if (controller.signal.aborted) throw new Error(`no manifest within ${UPDATE_CHECK_TIMEOUT_MS / 1000} s`, { cause: e });
    throw e;
  } finally {
    clearTimeout(timer);
  }
}

function field(manifest: unknown, name: string): unknown {
  if (typeof manifest !== 'object' || manifest === null || !Object.hasOwn(manifest, name)) return undefined;
  return (manifest as Record<string, unknown>)[name];
}

/** The update a manifest announces, or null when it names no newer version. */
export function readManifest(manifest: unknown): UpdateInfo | null {
  const rawVersion = field(manifest, 'version') ?? '';
  if (typeof rawVersion !== 'string') throw new Error('manifest "version" is not a text');
  const version = rawVersion.trim();
  if (version === '' || !isNewerVersion(version, APP_VERSION)) return null;
  const rawNotes = field(manifest, 'notes') ?? '';
  if (typeof rawNotes !== 'string') throw new Error('manifest "notes" is not a text');
  const notes = rawNotes.trim();
  return { version, downloadUrl: safeDownloadUrl(field(manifest, 'url')), ...(notes ? { notes } : {}) };
}

/** Fetches the manifest; an `UpdateInfo` when it names a newer version, else null. */
export async function checkForUpdate(): Promise<UpdateInfo | null> {
  return readManifest(await fetchManifest());
}

/** The start-up check: silent on failure, and quiet about a version the user set aside. */
export async function checkForUpdateAtStartup(): Promise<UpdateInfo | null> {
  let update: UpdateInfo | null;
  try {
    update = await checkForUpdate();
  } catch (e) {
    console.info('[update-check] skipped:', e);
    return null;
  }
  if (!update) return null;
  try {
    if ((await getSettings(UPDATE_SKIPPED_KEY)) === update.version) return null;
  } catch (e) {
    console.info('[update-check] the skipped-version setting was not read (ignored):', e);
  }
  return update;
}

/** Sets `version` aside: the start-up check no longer offers it. */
export async function skipUpdateVersion(version: string): Promise<void> {
  await setSettings(UPDATE_SKIPPED_KEY, version);
}

/** Opens the download page in the system's browser; false when the host could not. */
export async function openDownloadPage(url: string): Promise<boolean> {
  try {
    await openUrl(url);
    return true;
  } catch (e) {
    console.warn('[update-check] opening the link failed:', e);
    return false;
  }
}
