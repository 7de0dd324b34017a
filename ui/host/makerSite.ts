// The maker's web site (update manifest, download page). Its origin is a build setting of the
// host, fixed in the page by the host's page scripts before any of our code runs.

declare global {
  interface Window {
    __MIRABOU_MAKER_ORIGIN__?: string;
  }
}

/** The origin of the maker's web site, e.g. "https://www.example.org"; fails outside the host. */
export function makerOrigin(): string {
  const origin = typeof window !== 'undefined' ? window.__MIRABOU_MAKER_ORIGIN__ : undefined;
  if (typeof origin !== 'string' || origin === '') throw new Error("the maker's web site is unknown outside the host");
  return origin;
}
