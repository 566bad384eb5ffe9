import { mcp_server } from "../../backend/application";
import { codex_link_auth, codex_models } from "../../backend/codex-home";
import { exists, read_text_file, remove } from "../../bridge/fs";
import { join } from "../../bridge/path";
import { write_atomic } from "../atomic";
import {
  action_codex_config_file,
  bin_file,
  card_scratch_dir,
  codex_file,
  hook_settings_file,
  instructions_file,
  mcp_config_file,
  type ProjectCard,
} from "../paths";
import type { StateRoot } from "../root";
import { AGENT_SCRIPTS, HOOK_SCRIPT, type HelperScript } from "../scripts";
import { codex_config_text, trusted_paths } from "./codex-config";
import { claude_card_settings, codex_hooks } from "./hook-settings";
import { instructions_text } from "./instructions";
import { model_migrations } from "./model-migrations";
import { codex_user_defaults } from "./user-config";

/**
 * Writers of the files an agent reads when it starts. Other agents may be reading them at
 * that moment (a running hook reads varnok-hook), so each is replaced whole by a rename.
 */

async function write_script(root: StateRoot, script: HelperScript): Promise<string> {
  const file = await bin_file(root, script.name);
  await write_atomic(file, script.text);
  return file;
}

/** The scripts, mcp.json and agent-instructions.md; answers the instructions file's path. */
export async function install_agent_files(root: StateRoot, task_instructions?: string): Promise<string> {
  for (const script of AGENT_SCRIPTS) await write_script(root, script);
  const mcp = { mcpServers: { varnok: { command: await mcp_server(), args: ["--mcp"] } } };
  await write_atomic(await mcp_config_file(root), JSON.stringify(mcp, null, 2));
  const instructions = await instructions_file(root);
  await write_atomic(instructions, instructions_text(task_instructions));
  return instructions;
}

export interface CardHookSettings extends ProjectCard {
  /** The card's worktrees besides its first, which its agent may also reach. */
  other_worktrees?: string[];
  /** Tool patterns the agent may use besides the application's own. */
  allow?: string[];
}

/** The hook script and a Claude Code card's settings; answers the settings file's path. */
export async function write_hook_settings(
  root: StateRoot,
  { project, card, other_worktrees = [], allow = [] }: CardHookSettings,
): Promise<string> {
  const hook = await write_script(root, HOOK_SCRIPT);
  const scratch = await card_scratch_dir(root, { project, card });
  const file = await hook_settings_file(root, { project, card });
  await write_atomic(file, claude_card_settings(hook, card, allow, [...other_worktrees, scratch]));
  return file;
}

/** The hook script and the Codex card home's hooks.json; answers the hook file's path. */
export async function write_codex_hooks(root: StateRoot): Promise<string> {
  const hook = await write_script(root, HOOK_SCRIPT);
  const file = await codex_file(root, "hooks.json");
  await write_atomic(file, codex_hooks(hook));
  return file;
}

/**
 * Every Codex card reads this one home a moment after its start wrote it: had a start trusted its
 * own worktrees alone, a card started just before would find its worktree untrusted and stop at
 * Codex's question. So what the home trusts stays trusted while it exists.
 */
async function still_trusted(config_file: string): Promise<string[]> {
  if (!(await exists(config_file))) return [];
  const paths = trusted_paths(await read_text_file(config_file));
  const present = await Promise.all(paths.map((path) => exists(path)));
  return paths.filter((_, index) => present[index]);
}

/**
 * The Codex card home: instructions, a configuration trusting these worktrees and answering
 * Codex's offers of newer models (so the first prompt goes straight in), the sign-in, then the
 * hooks that report the agent's progress into its card's log.
 */
export async function write_codex_card_files(root: StateRoot, worktrees: string[], task_instructions?: string): Promise<void> {
  await write_atomic(await codex_file(root, "AGENTS.md"), instructions_text(task_instructions));
  const migrations = model_migrations(await codex_models());
  const file = await codex_file(root, "config.toml");
  const trusted = [...new Set([...(await still_trusted(file)), ...worktrees])];
  await write_atomic(file, codex_config_text(await mcp_server(), trusted, await codex_user_defaults(), migrations));
  await codex_link_auth("card", null);
  await write_codex_hooks(root);
}

/** The Codex home of prompt actions: the agent files, a configuration trusting nothing, the sign-in. */
export async function write_action_codex_home(root: StateRoot): Promise<void> {
  await install_agent_files(root);
  const config = codex_config_text(await mcp_server(), [], await codex_user_defaults());
  await write_atomic(await action_codex_config_file(root), config);
  await codex_link_auth("action", null);
}

/** Deletes a worktree's local Claude Code settings when they still point at varnok-hook. */
export async function remove_stale_hook_settings(worktree: string): Promise<void> {
  const file = await join(worktree, ".claude", "settings.local.json");
  if ((await exists(file)) && (await read_text_file(file)).includes("varnok-hook")) await remove(file);
}
