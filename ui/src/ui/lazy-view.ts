import { createElement, lazy, Suspense, type ComponentType } from "react";

/**
 * A view whose code is a chunk of its own, fetched the first time the view is drawn, so that
 * a page does not parse code its first screen does not show. Until the chunk has arrived
 * (once per page), nothing is drawn in the view's place; after that it is drawn at once.
 */
export function lazy_view<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Loaded = lazy(() => load().then((view) => ({ default: view })));
  return function LazyView(props: P) {
    return createElement(Suspense, { fallback: null }, createElement(Loaded as ComponentType<P>, props));
  };
}
