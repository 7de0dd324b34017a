// The children: record and repository, photo storage, pages and their shared components.
import { lazyPage } from '../app/kit';
export * from './enfant';
export * from './enfantsRepo';
export {
  PHOTO_JPEG_QUALITY,
  PHOTO_MAX_SIDE,
  dataUrlKey,
  deletePhoto,
  fitWithin,
  importPhoto,
  isDataUrl,
  isStoredPhotoPath,
  localDataFolder,
  makeMissingThumbnails,
  makeThumbnail,
  parseDataUrl,
  photoPathToDataUrl,
  type ParsedDataUrl,
} from './photoStorage';
export { CameraCaptureModal, type CameraCaptureModalProps } from './CameraCaptureModal';
export { ChildAvatar, type ChildAvatarProps } from './ChildAvatar';
export { usePhotoSrc, useThumbnail, type PictureImage } from './usePhotoSrc';
export { PresenceEditor, type PresenceEditorProps } from './PresenceEditor';
export { PresenceDots, PresenceText } from './PresenceDisplay';
export { COULEURS_AVATAR, phrasePresence, type Presence } from './presence';
export { EnfantFormModal, type EnfantFormModalProps } from './EnfantFormModal';
export const EnfantsListPage = lazyPage(() => import('./EnfantsListPage'), (m) => m.EnfantsListPage);
export const EnfantDetailPage = lazyPage(() => import('./EnfantDetailPage'), (m) => m.EnfantDetailPage);
