// Updates: the start-up and manual check of the maker's manifest, the dialog that offers a newer
// version, and the "about" settings section. The check itself is loaded on demand.
export type { UpdateInfo } from './updateCheck';
export { AproposSection } from './AproposSection';
export { UpdateDialog, type UpdateDialogProps } from './UpdateDialog';
export { loadUpdateCheck } from './onDemand';
