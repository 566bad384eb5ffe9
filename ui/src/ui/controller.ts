import { useSyncExternalStore } from "react";

/**
 * The base of every controller: a plain object that holds its state as one immutable
 * snapshot, replaces it on each change and tells its subscribers. React reads it through
 * `useController`; tests read `snapshot()` directly.
 */
export abstract class Controller<S> {
  private readonly listeners = new Set<() => void>();

  protected constructor(private state: S) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly snapshot = (): S => this.state;

  /** Replaces the snapshot with a changed copy and tells every subscriber. */
  protected update(change: (state: S) => S): void {
    const next = change(this.state);
    if (next === this.state) return;
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }
}

/** The controller's current snapshot, re-rendering the component whenever it changes. */
export function useController<S>(controller: { subscribe(listener: () => void): () => void; snapshot(): S }): S {
  return useSyncExternalStore(controller.subscribe, controller.snapshot);
}
