import { invoke } from "../bridge/invoke";

/**
 * One-shot agent processes with piped streams: the turns of prompt actions and the project
 * assistant's processes. Their lines and exit arrive as the events of `on_agent_line`,
 * `on_agent_error_line` and `on_agent_exit` (events.ts) under the id given here.
 */

/** The card and the action a one-shot turn runs for. */
export interface Turn {
  card: string;
  action: string;
}

interface OneShot {
  /** The process id the events are named after. */
  id: string;
  cwd: string;
  env: Record<string, string>;
  model?: string;
}

export interface ClaudeAction extends OneShot {
  mcp: string;
  prompt: string;
  allow: string[];
  turn: Turn;
}

export interface CodexAction extends OneShot {
  /** The Codex home the turn runs with. */
  home: string;
  prompt: string;
  turn: Turn;
}

export interface ClaudeAssistant extends OneShot {
  settings: string;
  instructions: string;
  mcp: string;
  resume?: string;
}

export interface CodexAssistant extends OneShot {
  others: string[];
  prompt: string;
  resume?: string;
}

export const claude_action = (start: ClaudeAction) => invoke<null>("claude_action", { ...start });
export const codex_action = (start: CodexAction) => invoke<null>("codex_action", { ...start });
export const claude_assistant = (start: ClaudeAssistant) => invoke<null>("claude_assistant", { ...start });
export const codex_assistant = (start: CodexAssistant) => invoke<null>("codex_assistant", { ...start });
/** Writes to a running process's standard input. */
export const claude_write = (id: string, data: string) => invoke<null>("claude_write", { id, data });
export const claude_kill = (id: string) => invoke<null>("claude_kill", { id });
export const turns_running = () => invoke<Turn[]>("turns_running");
