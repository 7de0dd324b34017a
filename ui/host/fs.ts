// The host's file, path, dialog and opener services, as the interface uses them. Paths are
// absolute; build them from `resolveDirectory` and `join`. Bytes cross the bridge as Base64 text.
import { invoke } from './bridge';
import type { DirEntry, DirectoryName, OpenDialogOptions, SaveDialogOptions } from './commands';

export type { DirEntry, DirectoryName, FileFilter, OpenDialogOptions, SaveDialogOptions } from './commands';

export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

export function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// --- paths ---------------------------------------------------------------------------------

export function resolveDirectory(directory: DirectoryName): Promise<string> {
  return invoke('plugin:path|resolve_directory', { directory });
}

/** Joins the parts with "/" and resolves "." and "..". */
export function join(...paths: string[]): Promise<string> {
  return invoke('plugin:path|join', { paths });
}

// --- files -------------------------------------------------------------------------------------

export function exists(path: string): Promise<boolean> {
  return invoke('plugin:fs|exists', { path });
}

export async function mkdir(path: string, options: { recursive?: boolean } = {}): Promise<void> {
  await invoke('plugin:fs|mkdir', { path, options });
}

export function readDir(path: string): Promise<DirEntry[]> {
  return invoke('plugin:fs|read_dir', { path });
}

export async function readFile(path: string): Promise<Uint8Array> {
  return fromBase64(await invoke('plugin:fs|read_file', { path }));
}

/** Writes (or with `append`, adds to) the file; it is created unless `create` is false. */
export async function writeFile(
  path: string,
  data: Uint8Array,
  options: { append?: boolean; create?: boolean } = {},
): Promise<void> {
  await invoke('plugin:fs|write_file', { path, data: toBase64(data), options });
}

export async function remove(path: string, options: { recursive?: boolean } = {}): Promise<void> {
  await invoke('plugin:fs|remove', { path, options });
}

/** Copies a file, replacing the target when it exists. */
export async function copyFile(fromPath: string, toPath: string): Promise<void> {
  await invoke('plugin:fs|copy_file', { fromPath, toPath });
}

// --- dialogs -----------------------------------------------------------------------------------

/** The picked path (or paths with `multiple`), or null when the user cancelled. */
export function openDialog(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function openDialog(options?: OpenDialogOptions): Promise<string | null>;
export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', { options: { ...options } });
}

/** The chosen path, or null when the user cancelled. */
export function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke('plugin:dialog|save', { options: { ...options } });
}

// --- opener ------------------------------------------------------------------------------------

/** Opens a mailto:, tel:, http: or https: address with the system's handler. */
export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}

/** Opens a folder or a document with the system's default application. */
export async function openPath(path: string): Promise<void> {
  await invoke('plugin:opener|open_path', { path });
}

/** Shows the item selected in its folder. */
export async function revealItemInDir(path: string | string[]): Promise<void> {
  await invoke('plugin:opener|reveal_item_in_dir', { paths: Array.isArray(path) ? path : [path] });
}

// --- local pictures ----------------------------------------------------------------------------

/** The address under which the page shows a local picture (files under the photos folder). */
export function assetUrl(path: string): string {
  return `/asset/${encodeURIComponent(path)}`;
}
