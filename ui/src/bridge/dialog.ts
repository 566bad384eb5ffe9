import { call } from "./transport";

export interface MessageOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  /** Button labels: one ("ok"), two ("ok", "cancel") or three ("yes", "no", "cancel"). */
  buttons?: { ok?: string; cancel?: string; yes?: string; no?: string };
}

/** Shows a message box; answers the label of the button pressed. */
export function message(text: string, options: MessageOptions = {}): Promise<string> {
  return call<string>("plugin:dialog|message", { message: text, ...options });
}

/** Lets the person pick a folder; answers its path, or null when cancelled. */
export function pick_folder(title: string): Promise<string | null> {
  return call<string | null>("plugin:dialog|open", { options: { title, directory: true, multiple: false } });
}
