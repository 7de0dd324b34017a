// Photos: where pictures are stored and how they are addressed, read, shrunk and taken with the camera.
export {
  dataUrlKey,
  deletePhoto,
  importPhoto,
  localDataFolder,
  makeMissingThumbnails,
  makeThumbnail,
  parseDataUrl,
  photoPathToDataUrl,
} from './photoStorage';
export { CameraCaptureModal } from './CameraCaptureModal';
export { usePhotoSrc, useThumbnail } from './usePhotoSrc';
