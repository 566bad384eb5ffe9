import { invoke } from "../bridge/invoke";

/**
 * Command windows: named terminals that run one shell line each (an action's command,
 * a card's window). Each wrapper answers the command's answer, or fails with its error text.
 */

/** Where a window command is aimed: a card's named window, or a run by its id. */
export type At = { window: { window: string; card?: string | null } } | { run: { id: string } };

export interface WindowStatus {
  id: string;
  dead: boolean;
  /** The exit status in decimal once dead; empty before. */
  status: string;
}

/** Answers null, or the text that says the window's process could not be started. */
export const open_window = (window: string, cwd: string, env: Record<string, string>, command: string) =>
  invoke<string | null>("open_window", { window, cwd, env, command });
export const kill_window = (at: At) => invoke<null>("kill_window", { at });
export const has_window = (card: string | null, window: string | null) => invoke<boolean>("has_window", { card, window });
export const list_windows = () => invoke<string[]>("list_windows");
/** The pane's buffered output as plain text; empty when no pane matches. */
export const capture = (at: At) => invoke<string>("capture", { at });
/** Answers null when there is no such window. */
export const watch_window = (window: string, project: string, log: string) =>
  invoke<WindowStatus | null>("watch_window", { window, project, log });
export const is_dead = (run: string) => invoke<boolean>("is_dead", { run });
