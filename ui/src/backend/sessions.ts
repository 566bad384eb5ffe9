import { invoke } from "../bridge/invoke";

/**
 * The agent sessions of cards: one hosted terminal per card, named after the card.
 * Each wrapper answers the command's answer, or fails with its error text unchanged.
 */

export interface StartAgent {
  task: string;
  project: string;
  agent: string;
  cwd: string;
  others: string[];
  /** Codex: what its sandbox may write besides the worktrees, and the paths it may only read wherever they lie. */
  writable?: string[];
  readonly?: string[];
  env: Record<string, string>;
  settings?: string;
  instructions?: string;
  mcp?: string;
  model?: string;
  resume?: string;
  prompt?: string;
}

/** Answers the session's name. */
export const start_agent = (start: StartAgent) => invoke<string>("start_agent", { ...start });
export const send_text = (task: string, text: string) => invoke<null>("send_text", { task, text });
export const interrupt = (task: string) => invoke<null>("interrupt", { task });
export const kill_session = (task: string) => invoke<null>("kill_session", { task });
export const has_session = (task: string) => invoke<boolean>("has_session", { task });
export const list_sessions = () => invoke<string[]>("list_sessions");
/** How many agent slots are taken on the machine, by every running instance. */
export const machine_agents = () => invoke<number>("machine_agents");
