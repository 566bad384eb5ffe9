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
