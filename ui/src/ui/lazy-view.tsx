import type { ComponentType, ReactNode } from "react";
import { LazyModule, useLazyModule } from "./lazy-module";

/** A view whose code the page loads on first use; `preload` starts the load ahead of that. */
export interface LazyView<P> {
  (props: P): ReactNode;
  preload: () => void;
}

/**
 * A view kept out of the page's first script: the first screen does not show it, so its code is
 * loaded when it is first drawn (or preloaded). Until the code has come it draws `placeholder`,
 * which should look as the view does before its data comes.
 */
export function lazy_view<M, P extends object>(
  load: () => Promise<M>,
  pick: (code: M) => ComponentType<P>,
  placeholder: (props: P) => ReactNode = () => null,
): LazyView<P> {
  const code = new LazyModule(load);
  function LoadedOnFirstUse(props: P) {
    const loaded = useLazyModule(code);
    if (!loaded) return placeholder(props);
    const View = pick(loaded);
    return <View {...props} />;
  }
  return Object.assign(LoadedOnFirstUse, { preload: code.preload });
}
