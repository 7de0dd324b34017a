// The one way the interface reaches the host: a named command with a JSON argument object.
// The host's page script installs the transport (window messages or the test bridge).
import type { HostCommandName, HostCommands } from './commands';
import { HostError, toHostError } from './hostError';

export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

interface HostIpc {
  invoke(cmd: string, args?: InvokeArgs): Promise<unknown>;
}

declare global {
  interface Window {
    __MIRABOU_IPC__?: HostIpc;
  }
}

/** True when the page runs inside the desktop host (its bridge is present). */
export function isDesktopRuntime(): boolean {
  return typeof window !== 'undefined' && window.__MIRABOU_IPC__ !== undefined;
}

type ArgsOf<K extends HostCommandName> = HostCommands[K]['args'];
// A command that reads nothing may be called without an argument object.
type ArgsParam<K extends HostCommandName> = Record<string, never> extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];

/** Calls a host command; rejects with a HostError carrying the failure's kind and detail. */
export async function invoke<K extends HostCommandName>(cmd: K, ...[args]: ArgsParam<K>): Promise<HostCommands[K]['result']> {
  const ipc = typeof window !== 'undefined' ? window.__MIRABOU_IPC__ : undefined;
  if (!ipc) throw new HostError('unreachable', 'desktop host unavailable');
  try {
    return (await ipc.invoke(cmd, args ?? {})) as HostCommands[K]['result'];
  } catch (e) {
    throw toHostError(e);
  }
}
