// Photos: where pictures are stored and how they are addressed, read, shrunk and taken with the camera.
export {
  dataUrlKey,
  deletePhoto,
  deletePictureFiles,
  importPhoto,
  localDataFolder,
  makeMissingThumbnails,
  makeThumbnail,
  parseDataUrl,
  photoPathToDataUrl,
  REPORT_COPIES_FOLDER,
} from './photoStorage';
export { CameraCaptureModal } from './CameraCaptureModal';
export { usePhotoSrc, useThumbnail } from './usePhotoSrc';
