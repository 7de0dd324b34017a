// The update check is fetched the first time one of its users needs it.

export const loadUpdateCheck = () => import('./updateCheck');

/** Opens the download page in the system's browser; false when the page or the module could not be had. */
export async function openDownloadPageOnDemand(url: string): Promise<boolean> {
  try {
    return await (await loadUpdateCheck()).openDownloadPage(url);
  } catch (e) {
    console.warn('[update-check] module not available:', e);
    return false;
  }
}
