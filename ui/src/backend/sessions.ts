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
/*
 * Two projects can hold a card of the same id (a project folder copied by hand). Given a
 * project, these act only on a session that project started: another project's is not
 * ended, nor counted as this card's.
 */
export const kill_session = (task: string, project?: string) => invoke<null>("kill_session", { task, ...(project ? { project } : {}) });
export const has_session = (task: string, project?: string) => invoke<boolean>("has_session", { task, ...(project ? { project } : {}) });
/** The names of the live sessions, of every project or only of the one given. */
export const list_sessions = (project?: string) => invoke<string[]>("list_sessions", project ? { project } : undefined);
/** The live sessions whose terminals stand quiet now, by name, with the question each shows ("" when none known). */
export const quiet_sessions = (project?: string) => invoke<Record<string, string>>("quiet_sessions", project ? { project } : undefined);
/** How many agent slots are taken on the machine, by every running instance. */
export const machine_agents = () => invoke<number>("machine_agents");
