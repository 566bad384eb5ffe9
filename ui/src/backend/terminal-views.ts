import { invoke } from "../bridge/invoke";

/**
 * Terminal views: a widget attached to a card's session or a command window. The view's
 * output arrives as the events of `on_view_output` (events.ts); listen before `pty_open`,
 * which sends the buffered output at once.
 */

export const pty_open = (id: string, task: string | null, window: string | null, cols: number, rows: number) =>
  invoke<null>("pty_open", { id, task, window, cols, rows });
export const pty_write = (id: string, data: string) => invoke<null>("pty_write", { id, data });
export const pty_resize = (id: string, cols: number, rows: number) => invoke<null>("pty_resize", { id, cols, rows });
export const pty_close = (id: string) => invoke<null>("pty_close", { id });
