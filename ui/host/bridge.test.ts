import { afterEach, describe, expect, it } from 'vitest';
import { invoke, isDesktopRuntime } from './bridge';
import { HostError } from './hostError';

// Names the host does not serve, which the typed map rightly refuses.
const invokeByName = invoke as unknown as (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

const g = globalThis as unknown as { window?: { __MIRABOU_IPC__?: unknown } };

afterEach(() => {
  delete g.window;
});

describe('invoke', () => {
  it('passes name and arguments through and resolves with the answer', async () => {
    const seen: unknown[] = [];
    g.window = { __MIRABOU_IPC__: { invoke: async (cmd: string, args: unknown) => (seen.push([cmd, args]), 42) } };
    expect(isDesktopRuntime()).toBe(true);
    await expect(invoke('keyring_has_ai_key', {})).resolves.toBe(42);
    expect(seen).toEqual([['keyring_has_ai_key', {}]]);
  });

  it.each([
    ['a host failure', { kind: 'not_found', detail: 'Command nope not found' }, { kind: 'not_found', detail: 'Command nope not found' }],
    ['a kind this build does not know', { kind: 'future_kind', detail: 'x' }, { kind: 'failed', detail: 'x' }],
    ['a transport error', new Error('bridge refused the call (403)'), { kind: 'failed', detail: 'bridge refused the call (403)' }],
    ['a bare text', 'Command nope not found', { kind: 'failed', detail: 'Command nope not found' }],
  ])('rejects with a HostError for %s', async (_label, thrown, expected) => {
    g.window = {
      __MIRABOU_IPC__: {
        invoke: async () => {
          throw thrown;
        },
      },
    };
    const error = await invokeByName('nope').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(HostError);
    expect(error).toMatchObject({ ...expected, message: expected.detail });
  });

  it('fails clearly outside the desktop host', async () => {
    g.window = {};
    expect(isDesktopRuntime()).toBe(false);
    await expect(invokeByName('nope')).rejects.toMatchObject({ kind: 'unreachable', detail: 'desktop host unavailable' });
  });
});
