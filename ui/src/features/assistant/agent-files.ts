/**
 * What the assistant's agent gets on disk before each start: its read-only worktrees, the
 * instruction document, Claude Code's settings and MCP configuration, the Codex home. Every
 * file is written whole each time, so a changed setting reaches the next process only.
 */

import { mcp_server } from "../../backend/application";
import { codex_link_auth } from "../../backend/codex-home";
import { exists, read_dir } from "../../bridge/fs";
import { join } from "../../bridge/path";
import { write_atomic } from "../../store/atomic";
import { codex_config_head, provider_tables, toml_string, type CodexDefaults } from "../../store/agent/codex-config";
import { codex_user_defaults } from "../../store/agent/user-config";
import { install_agent_files } from "../../store/agent/install";
import {
  assistant_file,
  assistant_instructions_file,
  assistant_mcp_config_file,
  assistant_scratch_dir,
  assistant_settings_file,
  claude_transcript_file,
  events_dir,
  project_codex_dir,
  project_codex_file,
  project_dir,
} from "../../store/paths";
import type { Project } from "../../store/projects";
import type { StateRoot } from "../../store/root";
import { assistant_instructions_text } from "./instructions";

/** The variables that make the MCP server take the assistant role for a project, in order. */
export async function assistant_env(root: StateRoot, project_id: string): Promise<[string, string][]> {
  return [
    ["VARNOK_ROLE", "assistant"],
    ["VARNOK_PROJECT", await project_dir(root, project_id)],
    ["VARNOK_EVENTS", await events_dir(root, project_id)],
  ];
}

export function assistant_codex_config_text(executable: string, env: readonly [string, string][], defaults: CodexDefaults): string {
  const lines = codex_config_head(executable, defaults);
  lines.push("", "[mcp_servers.varnok.env]", ...env.map(([name, value]) => `${name} = ${toml_string(value)}`));
  lines.push(...provider_tables(defaults));
  return lines.map((line) => line + "\n").join("");
}

export const ALWAYS_ALLOWED = ["mcp__varnok__*", "Read", "Glob", "Grep", "Bash", "TodoWrite"];
export const ALWAYS_DENIED = ["Edit", "Write", "NotebookEdit"];

export function assistant_settings_text(allow: readonly string[], extra_dirs: readonly string[]): string {
  const settings = { permissions: { allow: [...ALWAYS_ALLOWED, ...allow], deny: ALWAYS_DENIED, additionalDirectories: extra_dirs } };
  return JSON.stringify(settings, null, 2);
}

/**
 * Claude Code's MCP configuration for the assistant: the role's variables go to the server
 * alone, in its env block, so the agent's own commands never run with them.
 */
export function assistant_mcp_config_text(executable: string, env: readonly [string, string][]): string {
  const server = { command: executable, args: ["--mcp"], env: Object.fromEntries(env) };
  return JSON.stringify({ mcpServers: { varnok: server } }, null, 2);
}

/** The assistant's worktree of each repo, in project order. */
export async function assistant_worktrees(root: StateRoot, project: Project): Promise<string[]> {
  return Promise.all(project.repos.map((repo) => assistant_file(root, { project: project.id, repo: repo.name })));
}

export interface ClaudeAssistantFiles {
  instructions: string;
  settings: string;
  mcp: string;
}

export async function write_claude_assistant_files(root: StateRoot, project: Project): Promise<ClaudeAssistantFiles> {
  await install_agent_files(root, project.taskInstructions);
  const instructions = await assistant_instructions_file(root, project.id);
  await write_atomic(instructions, assistant_instructions_text(project));
  const worktrees = await assistant_worktrees(root, project);
  const settings = await assistant_settings_file(root, project.id);
  await write_atomic(settings, assistant_settings_text(project.assistantAllow ?? [], [...worktrees.slice(1), await assistant_scratch_dir(root, project.id)]));
  const mcp = await assistant_mcp_config_file(root, project.id);
  await write_atomic(mcp, assistant_mcp_config_text(await mcp_server(), await assistant_env(root, project.id)));
  return { instructions, settings, mcp };
}

export async function write_codex_assistant_files(root: StateRoot, project: Project): Promise<string> {
  await install_agent_files(root, project.taskInstructions);
  await write_atomic(await project_codex_file(root, { project: project.id, name: "AGENTS.md" }), assistant_instructions_text(project));
  const config = assistant_codex_config_text(await mcp_server(), await assistant_env(root, project.id), await codex_user_defaults());
  await write_atomic(await project_codex_file(root, { project: project.id, name: "config.toml" }), config);
  await codex_link_auth("assistant", project.id);
  return project_codex_dir(root, project.id);
}

/** The agent's transcript of a session, or none (no repos, no such Codex file). */
export async function assistant_transcript_path(root: StateRoot, project: Project, agent: string, session: string): Promise<string | undefined> {
  if (project.repos.length === 0) return undefined;
  if (agent !== "codex") return claude_transcript_file({ cwd: (await assistant_worktrees(root, project))[0], session });
  return find_codex_session(await join(await project_codex_dir(root, project.id), "sessions"), session);
}

/** The newest year/month/day folders first; the first file ending in "-<session>.jsonl". */
async function find_codex_session(sessions: string, session: string): Promise<string | undefined> {
  const walk = async (dir: string, depth: number): Promise<string | undefined> => {
    if (!(await exists(dir))) return undefined;
    const names = (await read_dir(dir)).map((entry) => entry.name).sort().reverse();
    for (const name of names) {
      const path = await join(dir, name);
      if (depth === 3) {
        if (name.endsWith(`-${session}.jsonl`)) return path;
        continue;
      }
      const found = await walk(path, depth + 1);
      if (found) return found;
    }
    return undefined;
  };
  return walk(sessions, 0);
}
