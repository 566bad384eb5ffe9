import { invoke } from "../bridge/invoke";

/**
 * One typed wrapper per session, window and terminal command, so every caller passes the
 * same keys. Each answers the command's answer, or fails with its error text unchanged.
 */

/** Where a window command is aimed: a card's named window, or a run by its id. */
export type At = { window: { window: string; card?: string | null } } | { run: { id: string } };

export interface WindowStatus {
  id: string;
  dead: boolean;
  /** The exit status in decimal once dead; empty before. */
  status: string;
}

export interface StartAgent {
  task: string;
  project: string;
  agent: string;
  cwd: string;
  others: string[];
  writable?: string[];
  env: Record<string, string>;
  settings?: string;
  instructions?: string;
  mcp?: string;
  model?: string;
  resume?: string;
  prompt?: string;
}

export const start_agent = (start: StartAgent) => invoke<string>("start_agent", { ...start });
export const send_text = (task: string, text: string) => invoke<null>("send_text", { task, text });
export const interrupt = (task: string) => invoke<null>("interrupt", { task });
export const kill_session = (task: string) => invoke<null>("kill_session", { task });
export const has_session = (task: string) => invoke<boolean>("has_session", { task });
export const list_sessions = () => invoke<string[]>("list_sessions");
export const open_window = (window: string, cwd: string, env: Record<string, string>, command: string) =>
  invoke<string | null>("open_window", { window, cwd, env, command });
export const kill_window = (at: At) => invoke<null>("kill_window", { at });
export const has_window = (card: string | null, window: string | null) => invoke<boolean>("has_window", { card, window });
export const list_windows = () => invoke<string[]>("list_windows");
export const capture = (at: At) => invoke<string>("capture", { at });
export const watch_window = (window: string, project: string, log: string) =>
  invoke<WindowStatus | null>("watch_window", { window, project, log });
export const is_dead = (run: string) => invoke<boolean>("is_dead", { run });
export const machine_agents = () => invoke<number>("machine_agents");
export const owns_agents = () => invoke<boolean>("owns_agents");
export const pty_open = (id: string, task: string, window: string, cols: number, rows: number) =>
  invoke<null>("pty_open", { id, task, window, cols, rows });
export const pty_write = (id: string, data: string) => invoke<null>("pty_write", { id, data });
export const pty_resize = (id: string, cols: number, rows: number) => invoke<null>("pty_resize", { id, cols, rows });
export const pty_close = (id: string) => invoke<null>("pty_close", { id });
