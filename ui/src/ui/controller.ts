import { useRef, useSyncExternalStore } from "react";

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

/**
 * The part of a controller's snapshot that `pick` takes, re-rendering the component only when a
 * field of that part changes (each compared by identity), not on every change of the snapshot.
 */
export function useControllerPart<S, P extends object>(controller: { subscribe(listener: () => void): () => void; snapshot(): S }, pick: (state: S) => P): P {
  const last = useRef<P | undefined>(undefined);
  const part = () => {
    const next = pick(controller.snapshot());
    if (last.current !== undefined && same_parts(last.current, next)) return last.current;
    last.current = next;
    return next;
  };
  return useSyncExternalStore(controller.subscribe, part);
}

function same_parts<P extends object>(a: P, b: P): boolean {
  const keys = Object.keys(a) as (keyof P)[];
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}
