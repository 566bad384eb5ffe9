import { call } from "./transport";

/** The calling page's own window ("plugin:window|<command>"). */
export function set_title(title: string): Promise<void> {
  return call<void>("plugin:window|set_title", { title });
}

export function hide(): Promise<void> {
  return call<void>("plugin:window|hide");
}

/** Starts moving the window with the pointer, from a press on a grip. */
export function start_dragging(): Promise<void> {
  return call<void>("plugin:window|start_dragging");
}

export function is_fullscreen(): Promise<boolean> {
  return call<boolean>("plugin:window|is_fullscreen");
}

export function set_fullscreen(value: boolean): Promise<void> {
  return call<void>("plugin:window|set_fullscreen", { value });
}

/** The local files and folders of the last drop from another program onto the page, which sees no paths itself. */
export function dropped_paths(): Promise<string[]> {
  return call<string[]>("plugin:window|dropped_paths");
}
