import { call, transport } from "./transport";

/** What the shell reports for a registered accelerator. */
export interface ShortcutEvent {
  shortcut: string;
  state: "Pressed" | "Released";
}

/**
 * How the shell refuses a combination, as it writes it (src/desktop/shortcut_target.hpp): no app may
 * take one here (neither X11 nor a desktop portal lets it), the portal refused it, the person
 * cancelled the portal's dialog, or another program holds it on X11.
 */
const NO_GLOBAL_SHORTCUTS = "this desktop lets no app take a key combination";
const PORTAL_REFUSED = "the desktop portal refused it";
const PORTAL_CANCELLED = "it was cancelled in the desktop's dialog";
const HELD_ELSEWHERE = "the key combination is held elsewhere";

export type ShortcutRefusal = "none_here" | "refused" | "cancelled" | "held_elsewhere";

/** Which refusal a failure of `register` is; undefined for any other failure. */
export function shortcut_refusal(text: string): ShortcutRefusal | undefined {
  if (text === NO_GLOBAL_SHORTCUTS) return "none_here";
  if (text === PORTAL_REFUSED) return "refused";
  if (text === PORTAL_CANCELLED) return "cancelled";
  if (text.endsWith(`: ${HELD_ELSEWHERE}`)) return "held_elsewhere";
  return undefined;
}

/**
 * Takes system-wide accelerators ("CommandOrControl+Alt+Shift+N") for this page
 * ("plugin:global-shortcut|register"); `handler` hears each press. Rejects with one of the
 * refusals above or another failure. Through a desktop portal the answer may wait for the
 * person to choose in the desktop's dialog.
 */
export async function register(shortcuts: string[], handler: (event: ShortcutEvent) => void): Promise<void> {
  const bridge = transport();
  const id = bridge.callback((payload) => handler(payload as ShortcutEvent));
  try {
    await call<void>("plugin:global-shortcut|register", { shortcuts, handler: id });
  } catch (error) {
    bridge.uncallback(id);
    throw error;
  }
}

/** Gives the accelerators up ("plugin:global-shortcut|unregister"). */
export function unregister(shortcuts: string[]): Promise<void> {
  return call<void>("plugin:global-shortcut|unregister", { shortcuts });
}
