import { afterEach, describe, expect, it } from 'vitest';
import { invoke, isDesktopRuntime } from './bridge';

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
    ['a host error text', 'Command nope not found', 'Command nope not found'],
    ['an Error', new Error('bridge refused the call (403)'), 'bridge refused the call (403)'],
  ])('rejects with the error text for %s', async (_label, thrown, text) => {
    g.window = {
      __MIRABOU_IPC__: {
        invoke: async () => {
          throw thrown;
        },
      },
    };
    await expect(invokeByName('nope')).rejects.toBe(text);
  });

  it('fails clearly outside the desktop host', async () => {
    g.window = {};
    expect(isDesktopRuntime()).toBe(false);
    await expect(invokeByName('nope')).rejects.toThrow('desktop host unavailable');
  });
});
