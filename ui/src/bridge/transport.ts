/**
 * The page side of the desktop shell's bridge.
 *
 * The shell injects one transport object as `window.__VARNOK_BRIDGE__` before the page's
 * scripts run; tests put their own object there. Everything the pages ask of the backend
 * goes through `call`: the application's own commands by name ("git_run"), the shell's
 * facilities as "plugin:<facility>|<command>" ("plugin:fs|read_text_file").
 */
export interface BridgeTransport {
  /** Runs one command with its named arguments; rejects with the command's error text. */
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** Registers a function that the shell may call with payloads (change notices); answers its id. */
  callback(fn: (payload: unknown) => void): number;
  /** Forgets a registered function. */
  uncallback(id: number): void;
  /** Calls `fn` with each backend event of that name; answers the function that stops it. */
  listen?(event: string, fn: (event: { event: string; payload: unknown }) => void): () => void;
  /** Tells the shell the page listens: events held back until now are delivered. */
  ready?(): void;
  /** Tells the shell the page's first content is on the screen, which the shell logs. */
  drawn?(): void;
  /** Tells the shell the page kept a copy of its screen, which the shell may take a picture of, `blank` painted over. */
  kept?(blank?: BlankedBox): void;
}

/** A box of the page, in its pixels, painted over in a colour. */
export interface BlankedBox {
  x: number;
  y: number;
  width: number;
  height: number;
  colour: [number, number, number];
}

declare global {
  // eslint-disable-next-line no-var
  var __VARNOK_BRIDGE__: BridgeTransport | undefined;
}

export function transport(): BridgeTransport {
  const bridge = globalThis.__VARNOK_BRIDGE__;
  if (!bridge) throw new Error("The desktop bridge is not available in this page.");
  return bridge;
}

/** The text of a failure, whatever shape the shell or a caller gave it. */
export function error_text(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return String(error);
}

/**
 * A failure as error lines and toasts show it: its message alone, whether the backend answered
 * it or the page raised it (never the script's own "Error: " prefix).
 */
export const failure_text = error_text;

/** Calls a command; a failure always rejects with an `Error` whose message is the error text. */
export async function call<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await transport().invoke(cmd, args)) as T;
  } catch (error) {
    throw error instanceof Error ? error : new Error(error_text(error));
  }
}
