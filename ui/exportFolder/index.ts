// The export folder: where the program's PDF files go, chosen in the settings, and the download
// offered when no folder can be written.
export { ensureFolder, folderExists, getOutputRoot, offerPdfDownload, planningsFolder, setOutputRoot } from './exportFolder';
