import { useEffect, useState } from "react";

/**
 * Code the page loads on first use rather than with the page: the terminal widget, the Markdown
 * renderer. A feature makes one per module it defers and starts the load (`load`) as soon as a use
 * becomes likely, so the code is there by the time it is shown. A failed load is tried again
 * on the next use.
 */
export class LazyModule<M> {
  /** The module, once it has loaded. */
  loaded: M | undefined;
  private loading: Promise<M> | undefined;

  constructor(private readonly importer: () => Promise<M>) {}

  /** Starts the load, or joins the one under way. */
  load(): Promise<M> {
    this.loading ??= this.importer().then(
      (module) => (this.loaded = module),
      (error: unknown) => {
        this.loading = undefined;
        throw error;
      },
    );
    return this.loading;
  }

  /** Starts the load without waiting for it; cheap once it has begun, so any event may call it. */
  readonly preload = (): void => {
    if (!this.loading) this.load().catch(() => undefined);
  };
}

/** The module once loaded (at once when it already was); the component draws again when it comes. */
export function useLazyModule<M>(module: LazyModule<M>): M | undefined {
  const [loaded, set_loaded] = useState(() => module.loaded);
  useEffect(() => {
    if (!loaded) module.load().then(set_loaded, () => undefined);
  }, [module, loaded]);
  return loaded;
}
