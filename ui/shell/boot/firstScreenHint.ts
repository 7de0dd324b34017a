// What the previous start showed, kept in the page's local storage: the application's frame can
// then be drawn at once, while the boot's database calls are still under way, instead of a blank
// loading line. The boot's answer decides; the hint only chooses what to draw meanwhile, so a
// wrong one (the wizard is back after a data reset) costs one redraw, never a wrong screen.

export const FIRST_SCREEN_HINT_KEY = 'mrbu-first-screen';

/** True when the last boot on this computer led to the application rather than the wizard. */
export function expectsApplication(): boolean {
  try {
    return localStorage.getItem(FIRST_SCREEN_HINT_KEY) === 'app';
  } catch {
    return false;
  }
}

/** Records what the boot led to; storage refused only means the next start draws the loading line. */
export function rememberFirstScreen(application: boolean): void {
  try {
    if (application) localStorage.setItem(FIRST_SCREEN_HINT_KEY, 'app');
    else localStorage.removeItem(FIRST_SCREEN_HINT_KEY);
  } catch {
    // See above.
  }
}
