// Updates: the start-up and manual check of the maker's manifest, the dialog that offers a newer
// version, and the "about" settings section. The check itself is loaded on demand.
import { lazyPage } from '../app/kit';
export type { UpdateInfo } from './updateCheck';
export const AproposSection = lazyPage(() => import('./AproposSection'), (m) => m.AproposSection);
export { UpdateDialog } from './UpdateDialog';
export { loadUpdateCheck } from './onDemand';
