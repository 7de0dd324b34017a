import { use, type ComponentType } from 'react';

export type LazyPage<P extends object> = ComponentType<P> & {
  /** Starts reading the page's code now; settles once it is read. */
  preload: () => Promise<unknown>;
};

/**
 * A page whose code is read on its first visit: the first screen then waits only for its own
 * script, not for every other screen's. `load` imports the page's module (a module of the page's
 * own folder that nothing imports directly, or the bundler keeps it in the first script).
 *
 * A page read beforehand renders at once, without passing through the frame's loading line; one
 * that is not yet read suspends until it is.
 */
export function lazyPage<M, P extends object>(load: () => Promise<M>, pick: (module: M) => ComponentType<P>): LazyPage<P> {
  let loading: Promise<ComponentType<P>> | undefined;
  let loaded: ComponentType<P> | undefined;
  const preload = () => {
    loading ??= load().then((module) => (loaded = pick(module)));
    return loading;
  };
  function Page(props: P) {
    const Loaded = loaded ?? use(preload());
    return <Loaded {...props} />;
  }
  return Object.assign(Page, { preload });
}
