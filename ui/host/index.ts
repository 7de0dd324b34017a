// The interface's only way to the host: the typed command bridge and the file, path, dialog and
// opener services built on it.
export { invoke, isDesktopRuntime } from './bridge';
export { HOST_ERROR_KINDS, HostError, hostErrorKind, type HostErrorKind } from './hostError';
export type {
  ChildInput,
  CloudSettings,
  DayActivityInput,
  HostCommands,
  MaterialSuggestion,
  PersonalizedConsigne,
  RecipientOutcome,
} from './commands';
export {
  assetUrl,
  exists,
  join,
  mkdir,
  openDialog,
  openPath,
  openUrl,
  readDir,
  readFile,
  remove,
  resolveDirectory,
  revealItemInDir,
  saveDialog,
  toBase64,
  writeFile,
} from './fs';
export { makerOrigin } from './makerSite';
