import { exists, read_text_file, remove } from "../../bridge/fs";
import { invoke } from "../../bridge/invoke";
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
} from "../paths";
import { AGENT_SCRIPTS, HOOK_SCRIPT } from "../scripts";
import { codex_config_text } from "./codex-config";
import { claude_card_settings, codex_hooks } from "./hook-settings";
import { instructions_text } from "./instructions";
import { model_migrations } from "./model-migrations";
import { codex_user_defaults } from "./user-config";

/**
 * Writers of the files an agent reads when it starts. Other agents may be reading them at
 * that moment (a running hook reads varnok-hook), so each is replaced whole by a rename.
 */

async function write_script(script: { name: string; text: string }): Promise<string> {
  const file = await bin_file(script.name);
  await write_atomic(file, script.text);
  return file;
}

function mcp_executable(): Promise<string> {
  return invoke<string>("mcp_server");
}

/** The scripts, mcp.json and agent-instructions.md; answers the instructions file's path. */
export async function install_agent_files(task_instructions?: string): Promise<string> {
  for (const script of AGENT_SCRIPTS) await write_script(script);
  const mcp = { mcpServers: { varnok: { command: await mcp_executable(), args: ["--mcp"] } } };
  await write_atomic(await mcp_config_file(), JSON.stringify(mcp, null, 2));
  const instructions = await instructions_file();
  await write_atomic(instructions, instructions_text(task_instructions));
  return instructions;
}

/** The hook script and a Claude Code card's settings; answers the settings file's path. */
export async function write_hook_settings(
  project_id: string,
  card_id: string,
  other_worktrees: string[] = [],
  allow: string[] = [],
): Promise<string> {
  const hook = await write_script(HOOK_SCRIPT);
  const scratch = await card_scratch_dir(project_id, card_id);
  const file = await hook_settings_file(project_id, card_id);
  await write_atomic(file, claude_card_settings(hook, card_id, allow, [...other_worktrees, scratch]));
  return file;
}

/** The hook script and the Codex card home's hooks.json; answers the hook file's path. */
export async function write_codex_hooks(): Promise<string> {
  const hook = await write_script(HOOK_SCRIPT);
  const file = await codex_file("hooks.json");
  await write_atomic(file, codex_hooks(hook));
  return file;
}

/**
 * The Codex card home: instructions, a configuration trusting these worktrees and answering
 * Codex's offers of newer models (so the first prompt goes straight in), the sign-in.
 */
export async function write_codex_card_files(worktrees: string[], task_instructions?: string): Promise<void> {
  await write_atomic(await codex_file("AGENTS.md"), instructions_text(task_instructions));
  const migrations = model_migrations(await invoke<string | null>("codex_models"));
  const config = codex_config_text(await mcp_executable(), worktrees, await codex_user_defaults(), migrations);
  await write_atomic(await codex_file("config.toml"), config);
  await invoke("codex_link_auth", { home: "card", project: null });
}

/** The Codex home of prompt actions: the agent files, a configuration trusting nothing, the sign-in. */
export async function write_action_codex_home(): Promise<void> {
  await install_agent_files();
  const config = codex_config_text(await mcp_executable(), [], await codex_user_defaults());
  await write_atomic(await action_codex_config_file(), config);
  await invoke("codex_link_auth", { home: "action", project: null });
}

/** Deletes a worktree's local Claude Code settings when they still point at varnok-hook. */
export async function remove_stale_hook_settings(worktree: string): Promise<void> {
  const file = await join(worktree, ".claude", "settings.local.json");
  if ((await exists(file)) && (await read_text_file(file)).includes("varnok-hook")) await remove(file);
}
