import { call, transport, type BlankedBox } from "./transport";

/**
 * The shell's event bus: backend events and the events the windows send each other.
 * The shell holds a page's events back until the page calls `ready()`, so a page registers
 * its listeners first and then signals ready, and no event is lost in between.
 */
export interface BackendEvent<T> {
  event: string;
  payload: T;
}

export function listen<T>(event: string, handler: (event: BackendEvent<T>) => void): () => void {
  const bridge = transport();
  if (!bridge.listen) throw new Error("The desktop bridge cannot listen for events.");
  return bridge.listen(event, handler as (event: BackendEvent<unknown>) => void);
}

/** Signals that the page's listeners are in place. Only the first call counts. */
export function ready(): void {
  transport().ready?.();
}

/** Tells the shell the page's first content has been drawn, for the start-up figures. */
export function first_content_drawn(): void {
  transport().drawn?.();
}

/** Tells the shell the page has kept a copy of what it shows: the shell keeps a picture of the window beside it, `blank` painted over. */
export function screen_kept(blank?: BlankedBox): void {
  transport().kept?.(blank);
}

/** Sends an event to every window ("plugin:event|emit"). */
export function emit(event: string, payload: unknown = null): Promise<void> {
  return call<void>("plugin:event|emit", { event, payload });
}

/** Sends an event to the window with that label ("plugin:event|emit_to"). */
export function emit_to(target: string, event: string, payload: unknown = null): Promise<void> {
  return call<void>("plugin:event|emit_to", { target, event, payload });
}
