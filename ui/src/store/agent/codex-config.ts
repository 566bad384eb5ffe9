import type { ModelMigration } from "./model-migrations";

/** The text of a Codex home's config.toml. */

/** What every Codex home takes from the user's own Codex configuration. */
export interface CodexDefaults {
  model?: string;
  effort?: string;
  /** `openai_base_url`: where the OpenAI provider is reached. */
  base_url?: string;
  /** `model_provider`: the provider Codex uses. */
  provider?: string;
  /** That provider's tables ([model_providers.<name>] and its sub-tables), as the user wrote them. */
  provider_table?: string[];
}

/**
 * A TOML basic string. JSON's escapes are TOML's, except that TOML also wants DEL escaped
 * and has no lone surrogates.
 */
export function toml_string(value: string): string {
  return JSON.stringify(value.toWellFormed()).replaceAll("\x7f", "\\u007f");
}

/**
 * The lines every Codex home starts with: the user's model, effort and provider, then this
 * executable as the MCP server.
 */
export function codex_config_head(executable: string, defaults: CodexDefaults = {}): string[] {
  const lines = ["check_for_update_on_startup = false"];
  if (defaults.model !== undefined) lines.push(`model = ${toml_string(defaults.model)}`);
  if (defaults.effort !== undefined) lines.push(`model_reasoning_effort = ${toml_string(defaults.effort)}`);
  if (defaults.base_url !== undefined) lines.push(`openai_base_url = ${toml_string(defaults.base_url)}`);
  if (defaults.provider !== undefined) lines.push(`model_provider = ${toml_string(defaults.provider)}`);
  lines.push(
    "",
    "[mcp_servers.varnok]",
    `command = ${toml_string(executable)}`,
    `args = [${toml_string("--mcp")}]`,
    `default_tools_approval_mode = ${toml_string("approve")}`,
  );
  return lines;
}

/** The user's provider tables, which close every Codex home's configuration. */
export function provider_tables(defaults: CodexDefaults = {}): string[] {
  return defaults.provider_table ? ["", ...defaults.provider_table] : [];
}

/** The paths a Codex configuration trusts, as `codex_config_text` and Codex itself write them. */
export function trusted_paths(config: string): string[] {
  const tables = config.matchAll(/^\[projects\.("(?:[^"\\\n]|\\.)*")\]\n(?:[^[\n][^\n]*\n)*?trust_level = "trusted"$/gm);
  return [...tables].map((table) => JSON.parse(table[1]) as string);
}

/**
 * `migrations` are recorded as already answered: Codex otherwise stops before the first prompt
 * to offer the newer model, and an answered offer keeps the model it was given.
 */
export function codex_config_text(
  executable: string,
  trusted: string[],
  defaults: CodexDefaults = {},
  migrations: ModelMigration[] = [],
): string {
  const lines = codex_config_head(executable, defaults);
  for (const path of trusted) {
    lines.push("", `[projects.${toml_string(path)}]`, `trust_level = ${toml_string("trusted")}`);
  }
  if (migrations.length > 0) lines.push("", "[notice.model_migrations]");
  for (const { from, to } of migrations) lines.push(`${toml_string(from)} = ${toml_string(to)}`);
  lines.push(...provider_tables(defaults));
  return lines.map((line) => line + "\n").join("");
}
