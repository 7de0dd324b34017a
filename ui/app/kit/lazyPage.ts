import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

export type LazyPage<P extends object> = LazyExoticComponent<ComponentType<P>> & {
  /** Starts reading the page's code now, so that its first visit does not wait for it. */
  preload: () => Promise<unknown>;
};

/**
 * A page whose code is read on its first visit: the first screen then waits only for its own
 * script, not for every other screen's. `load` imports the page's module (a module of the page's
 * own folder, which nothing imports directly, or the bundler keeps it in the first script).
 */
export function lazyPage<M, P extends object>(load: () => Promise<M>, pick: (module: M) => ComponentType<P>): LazyPage<P> {
  let loading: Promise<{ default: ComponentType<P> }> | undefined;
  const preload = () => {
    loading ??= load().then((module) => ({ default: pick(module) }));
    return loading;
  };
  return Object.assign(lazy(preload), { preload });
}
