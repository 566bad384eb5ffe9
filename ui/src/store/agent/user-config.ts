import { exists, read_text_file } from "../../bridge/fs";
import { codex_models } from "../../backend/codex-home";
import { home_directory, join } from "../../bridge/path";
import { is_object } from "../json";
import type { CodexDefaults } from "./codex-config";

/** Readers of the user's own agent configuration (in the home directory, not the state root). */

async function user_file(...parts: string[]): Promise<string | undefined> {
  const file = await join(await home_directory(), ...parts);
  return (await exists(file)) ? read_text_file(file) : undefined;
}

const CODEX_SETTING = /^(model|model_reasoning_effort)\s*=\s*"([^"]*)"/;

/** A TOML basic string's content, unescaped (as written when it has an escape JSON lacks). */
function unescape_toml(content: string): string {
  try {
    return JSON.parse(`"${content}"`) as string;
  } catch {
    return content;
  }
}

/** The model and effort of the top-level lines of ~/.codex/config.toml, each when found. */
export async function codex_user_defaults(): Promise<CodexDefaults> {
  const text = await user_file(".codex", "config.toml");
  const defaults: CodexDefaults = {};
  if (text === undefined) return defaults;
  for (const raw of text.split("\n")) {
    const line = raw.trim();
    if (line.startsWith("[")) break;
    const match = CODEX_SETTING.exec(line);
    if (!match) continue;
    const value = unescape_toml(match[2]);
    if (match[1] === "model") defaults.model = value;
    else defaults.effort = value;
  }
  return defaults;
}

/** The model named in ~/.claude/settings.json; a file that is not JSON fails. */
export async function claude_user_model(): Promise<string | undefined> {
  const text = await user_file(".claude", "settings.json");
  if (text === undefined) return undefined;
  const settings: unknown = JSON.parse(text);
  return is_object(settings) && typeof settings.model === "string" ? settings.model : undefined;
}

/** Whether Claude Code finished its first-run setup: ~/.claude.json says so; a missing file means not. */
export async function claude_onboarding_done(): Promise<boolean> {
  const text = await user_file(".claude.json");
  if (text === undefined) return false;
  const config: unknown = JSON.parse(text);
  return is_object(config) && config.hasCompletedOnboarding === true;
}

/** The folders Claude Code trusts: the projects of ~/.claude.json whose trust dialog was accepted. */
export async function claude_trusted_folders(): Promise<Set<string>> {
  const text = await user_file(".claude.json");
  if (text === undefined) return new Set();
  const config: unknown = JSON.parse(text);
  const projects = is_object(config) && is_object(config.projects) ? config.projects : {};
  return new Set(
    Object.entries(projects)
      .filter(([, entry]) => is_object(entry) && entry.hasTrustDialogAccepted === true)
      .map(([folder]) => folder),
  );
}

const CLAUDE_MODELS = ["sonnet", "opus", "haiku", "fable", "best", "sonnet[1m]", "opus[1m]", "fable[1m]", "opusplan"];

interface CodexModel {
  slug?: unknown;
  visibility?: unknown;
  priority?: unknown;
}

async function read_codex_models(): Promise<string[]> {
  const text = await codex_models();
  if (!text) return [];
  const parsed: unknown = JSON.parse(text);
  const models = (is_object(parsed) && Array.isArray(parsed.models) ? parsed.models : []) as CodexModel[];
  return models
    .filter((model) => model.visibility === "list")
    .sort((a, b) => Number(a.priority) - Number(b.priority))
    .map((model) => String(model.slug));
}

/** The models a window offers for each agent. Codex is asked for its list once per window, a failure included. */
export class AgentModels {
  private codex: Promise<string[]> | undefined;

  codex_model_list(): Promise<string[]> {
    this.codex ??= read_codex_models();
    return this.codex;
  }

  async agent_models(agent: string): Promise<string[]> {
    return agent === "codex" ? this.codex_model_list() : [...CLAUDE_MODELS];
  }
}

/** The model an agent runs when a card names none, from the user's own configuration. */
export async function default_model(agent: string): Promise<string | undefined> {
  return agent === "codex" ? (await codex_user_defaults()).model : claude_user_model();
}

/** Both agents' configured defaults. */
export async function read_default_models(): Promise<{ claude?: string; codex: CodexDefaults }> {
  const [claude, codex] = await Promise.all([claude_user_model(), codex_user_defaults()]);
  return { claude, codex };
}
