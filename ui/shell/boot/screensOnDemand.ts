// What the boot shows, read apart from the first script: the application (router, frame, route
// table), and what sits above every screen. The first script then holds only the boot and its
// loading line; these arrive while the boot waits on the database (see `readFirstScreenAhead`).
import { lazyPage } from '../../app/kit';
import { connectApplication } from './wiring';

type ApplicationModule = typeof import('./Application');

let reading: Promise<ApplicationModule> | undefined;

/**
 * The application's module, read once: from the first moment on a start that leads to it, behind
 * the wizard otherwise. Its help links are connected to the route table as it arrives, before
 * anything of it renders.
 */
export function loadApplication(): Promise<ApplicationModule> {
  reading ??= import('./Application').then((m) => {
    connectApplication(m);
    return m;
  });
  return reading;
}

/** The router and the update dialog. */
export const ApplicationScreen = lazyPage(loadApplication, (m) => m.Application);

/** The toasts and the window close's question. */
export const Overlays = lazyPage(() => import('./WindowOverlays'), (m) => m.WindowOverlays);
