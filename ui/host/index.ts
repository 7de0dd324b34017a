// The interface's only way to the host: the typed command bridge and the file, path, dialog and
// opener services built on it.
export { invoke, isDesktopRuntime, type InvokeArgs } from './bridge';
export * from './commands';
export * from './fs';
export { makerOrigin } from './makerSite';
