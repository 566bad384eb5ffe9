import { exists, read_text_file } from "../../bridge/fs";
import { codex_models } from "../../backend/codex-home";
import { home_directory, join } from "../../bridge/path";
import { is_object } from "../json";
import { watch_debounced } from "../watch";
import type { CodexDefaults } from "./codex-config";

/** Readers of the user's own agent configuration (in the home directory, not the state root). */

async function user_file(...parts: string[]): Promise<string | undefined> {
  const file = await join(await home_directory(), ...parts);
  return (await exists(file)) ? read_text_file(file) : undefined;
}

/** How long the writes of ~/.claude.json must pause before the change is told. */
const CLAUDE_CONFIG_QUIET_MS = 1000;

const CODEX_SETTING = /^(model|model_reasoning_effort|openai_base_url|model_provider)\s*=\s*"([^"]*)"/;
const DEFAULT_KEYS = { model: "model", model_reasoning_effort: "effort", openai_base_url: "base_url", model_provider: "provider" } as const;

/** A table header naming a provider's table or one of its sub-tables: [model_providers.<name>...]. */
const PROVIDER_HEADER = /^\[\s*model_providers\s*\.\s*(?:"([^"]*)"|([A-Za-z0-9_-]+))\s*((?:\.[^\]]*)?)\]\s*(?:#.*)?$/;

/**
 * Keys of a provider's table whose values may be credentials. They stay in the user's own file:
 * a copy under the state root would be one more place to read them from. A provider's key goes
 * in a variable (its `env_key`, its `env_http_headers`) instead.
 */
const CREDENTIAL_KEY = /^(experimental_bearer_token|http_headers)\s*=/;

/** A TOML basic string's content, unescaped (as written when it has an escape JSON lacks). */
function unescape_toml(content: string): string {
  try {
    return JSON.parse(`"${content}"`) as string;
  } catch {
    return content;
  }
}

/** The lines of the named provider's tables as the user wrote them, without those holding credentials. */
export function provider_table(lines: string[], provider: string): string[] {
  const kept: string[] = [];
  let inside = false;
  for (const line of lines) {
    if (line.startsWith("[")) {
      const header = PROVIDER_HEADER.exec(line);
      inside = header !== null && (header[1] ?? header[2]) === provider && header[3].replaceAll(" ", "") !== ".http_headers";
      if (inside && kept.length > 0) kept.push("");
      if (inside) kept.push(line);
    } else if (inside && line !== "" && !CREDENTIAL_KEY.test(line)) {
      kept.push(line);
    }
  }
  return kept;
}

/**
 * What the user's ~/.codex/config.toml says every Codex home should: the model and effort, the
 * provider's address and name (top-level lines), and the tables of that provider.
 */
export function read_codex_defaults(text: string): CodexDefaults {
  const lines = text.split("\n").map((raw) => raw.trim());
  const defaults: CodexDefaults = {};
  for (const line of lines) {
    if (line.startsWith("[")) break;
    const match = CODEX_SETTING.exec(line);
    if (match) defaults[DEFAULT_KEYS[match[1] as keyof typeof DEFAULT_KEYS]] = unescape_toml(match[2]);
  }
  const table = defaults.provider === undefined ? [] : provider_table(lines, defaults.provider);
  if (table.length > 0) defaults.provider_table = table;
  return defaults;
}

/** The Codex defaults of the user's own configuration, each when found. */
export async function codex_user_defaults(): Promise<CodexDefaults> {
  const text = await user_file(".codex", "config.toml");
  return text === undefined ? {} : read_codex_defaults(text);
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

/**
 * The folders Claude Code trusts, kept while a watch on ~/.claude.json sees no change: a person's
 * copy can be megabytes, and Claude Code writes it only now and then. `changed` hears each change
 * after the kept folders were dropped. Where the file cannot be watched, every ask reads it.
 */
export class ClaudeTrust {
  private kept: Set<string> | undefined;
  /** Counts the changes seen, so a read that a change overtook is not kept. */
  private changes = 0;
  private watch: Promise<(() => Promise<void>) | undefined> | undefined;
  private stopped = false;

  constructor(private readonly changed: () => void) {}

  async folders(): Promise<Set<string>> {
    const watched = (await (this.watch ??= this.start_watch())) !== undefined;
    if (this.kept) return this.kept;
    const before = this.changes;
    const folders = await claude_trusted_folders();
    if (watched && this.changes === before) this.kept = folders;
    return folders;
  }

  stop(): void {
    this.stopped = true;
    void this.watch?.then((unwatch) => unwatch?.()).catch(() => undefined);
  }

  /** The watch is in place before the first read, so no change falls between the two. */
  private async start_watch(): Promise<(() => Promise<void>) | undefined> {
    const file = await join(await home_directory(), ".claude.json");
    return watch_debounced(file, () => this.change_seen(), CLAUDE_CONFIG_QUIET_MS).catch(() => undefined);
  }

  private change_seen(): void {
    if (this.stopped) return;
    this.changes++;
    this.kept = undefined;
    this.changed();
  }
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
