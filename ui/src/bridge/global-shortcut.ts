import { call, transport } from "./transport";

/** What the shell reports for a registered accelerator. */
export interface ShortcutEvent {
  shortcut: string;
  state: "Pressed" | "Released";
}

/** The refusal of a desktop where no app may take a key combination (neither X11 nor a desktop portal lets it). */
export const NO_GLOBAL_SHORTCUTS = "this desktop lets no app take a key combination";

/**
 * Takes system-wide accelerators ("CommandOrControl+Alt+Shift+N") for this page
 * ("plugin:global-shortcut|register"); `handler` hears each press. Rejects when
 * another program holds one of them, or with `NO_GLOBAL_SHORTCUTS`. Through a desktop
 * portal the answer may wait for the person to choose in the desktop's dialog.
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
