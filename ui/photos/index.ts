// Photos: where pictures are stored and how they are addressed, read, shrunk and taken with the camera.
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
export { usePhotoSrc, useThumbnail, type PictureImage } from './usePhotoSrc';
