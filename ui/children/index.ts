// The children: record and repository, the parents' contact links, pages and their shared components.
import { lazyPage } from '../app/kit';
export { ENFANT_FIELDS, JOURNEE_ENTIERE, type Enfant, type EnfantInput } from './enfant';
export {
  archiveEnfant,
  createEnfant,
  deleteEnfant,
  getEnfant,
  listEnfants,
  listEnfantsArchives,
  updateEnfant,
} from './enfantsRepo';
export { formatLongDate, mailtoLink, parentEmails } from './contactLinks';
export { ChildAvatar } from './ChildAvatar';
export const EnfantsListPage = lazyPage(() => import('./EnfantsListPage'), (m) => m.EnfantsListPage);
export const EnfantDetailPage = lazyPage(() => import('./EnfantDetailPage'), (m) => m.EnfantDetailPage);
