// Photos of the moment: the pictures of a child's day that arrive from the companion application,
// their retention, and the report copies a daily report prints.
export {
  TropDePhotosError,
  makeMissingReportCopies,
  photosForReport,
  photosMomentRepo,
  startPhotoRetentionPurge,
  startReportCopiesCatchUp,
  type PhotoMoment,
  type PhotoMomentInput,
  type PhotoRapport,
} from './photosMoment';
export { makeReportCopy, readReportCopy } from './reportPhotos';
