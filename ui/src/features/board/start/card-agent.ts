/** Writes a card agent's files and asks the session host to start it in the card's session. */

import { seal_card_worktree, share_claude_trust } from "../../../backend/processes";
import { start_agent, type StartAgent } from "../../../backend/sessions";
import { exists } from "../../../bridge/fs";
import {
  install_agent_files,
  remove_stale_hook_settings,
  write_codex_card_files,
  write_hook_settings,
} from "../../../store/agent/install";
import type { AgentKind, Task } from "../../../store/board-types";
import { card_env } from "../../../store/env";
import { card_worktree_dir, mcp_config_file } from "../../../store/paths";
import type { StateRoot } from "../../../store/root";
import { codex_sandbox } from "./codex-sandbox";

export interface CardAgentStart {
  project: string;
  /** The card, carrying its port. */
  card: Task;
  /** The agent of a card that names none. */
  fallback_agent: AgentKind;
  /** Tool patterns the agent may use besides the application's own. */
  allow: string[];
  task_instructions?: string;
  resume?: string;
  prompt?: string;
}

function optional(key: "model" | "resume" | "prompt", value: string | undefined): Partial<StartAgent> {
  return value === undefined || value === "" ? {} : { [key]: value };
}

export async function start_card_agent(root: StateRoot, start: CardAgentStart): Promise<string> {
  const { project, card } = start;
  const worktrees = await Promise.all(card.repos.map((repo) => card_worktree_dir(root, { project, card: card.id, repo })));
  const [cwd, ...others] = worktrees;
  if (!(await exists(cwd))) throw new Error(`${cwd} is not there, so no session was started.`);
  for (const worktree of worktrees) await seal_card_worktree(worktree);
  const instructions = await install_agent_files(root, start.task_instructions);
  const agent = card.agent ?? start.fallback_agent;
  const base = {
    task: card.id,
    project,
    cwd,
    others,
    env: await card_env(root, project, card),
    ...optional("model", card.model),
    ...optional("resume", start.resume),
    ...optional("prompt", start.prompt),
  };
  if (agent === "codex") {
    await write_codex_card_files(root, worktrees, start.task_instructions);
    return start_agent({ ...base, agent: "codex", ...(await codex_sandbox(root, project, card.id, worktrees)) });
  }
  for (const worktree of worktrees) await share_claude_trust(worktree);
  await remove_stale_hook_settings(cwd);
  const settings = await write_hook_settings(root, { project, card: card.id, other_worktrees: others, allow: start.allow });
  return start_agent({ ...base, agent, settings, instructions, mcp: await mcp_config_file(root) });
}
