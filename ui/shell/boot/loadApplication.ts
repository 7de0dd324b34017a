import { lazyPage } from '../../app/kit';
import { connectApplication } from './wiring';

type ApplicationModule = typeof import('./Application');

let reading: Promise<ApplicationModule> | undefined;

/**
 * The application's module, read once: from the first moment on a start that leads to it, so
 * that it arrives alongside the boot's database calls; behind the wizard otherwise. Its help
 * links are connected to the route table as it arrives, before anything of it renders.
 */
export function loadApplication(): Promise<ApplicationModule> {
  reading ??= import('./Application').then((m) => {
    connectApplication(m);
    return m;
  });
  return reading;
}

/** The router and the update dialog, shown once their module is read (see `loadApplication`). */
export const ApplicationScreen = lazyPage(loadApplication, (m) => m.Application);
