// The children: record and repository, the parents' contact links, pages and their shared components.
import { lazyPage } from '../app/kit';
export * from './enfant';
export * from './enfantsRepo';
export {
  isValidEmail,
  isValidPhone,
  mailtoLink,
  normalizePhone,
  parentContacts,
  parentEmails,
  telLink,
  formatLongDate,
  type MailtoArgs,
  type ParentContact,
} from './contactLinks';
export { ChildAvatar, type ChildAvatarProps } from './ChildAvatar';
export { PresenceEditor, type PresenceEditorProps } from './PresenceEditor';
export { PresenceDots, PresenceText } from './PresenceDisplay';
export { COULEURS_AVATAR, phrasePresence, type Presence } from './presence';
export { EnfantFormModal, type EnfantFormModalProps } from './EnfantFormModal';
export const EnfantsListPage = lazyPage(() => import('./EnfantsListPage'), (m) => m.EnfantsListPage);
export const EnfantDetailPage = lazyPage(() => import('./EnfantDetailPage'), (m) => m.EnfantDetailPage);
