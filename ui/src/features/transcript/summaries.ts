/** One-line texts of tool calls and their results, as the transcript rows show them. */

import { is_object } from "../../store/json";
import { ONE_LINE_LIMIT } from "./limits";

/** White space folded to single spaces and trimmed; over the limit, cut with "…" as its last character. */
export function one_line(text: string): string {
  const folded = text.replace(/\s+/g, " ").trim();
  const characters = Array.from(folded);
  if (characters.length <= ONE_LINE_LIMIT) return folded;
  return characters.slice(0, ONE_LINE_LIMIT - 1).join("") + "…";
}

/** "mcp__varnok__move_task" → "move_task": the leading "mcp__", server name and "__" go. */
export function strip_mcp_prefix(name: string): string {
  if (!name.startsWith("mcp__")) return name;
  const end = name.indexOf("__", "mcp__".length);
  return end < 0 ? name : name.slice(end + 2);
}

/** The first of the fields that holds a non-empty string, else "". */
function first(input: Record<string, unknown>, ...keys: string[]): string {
  for (const key of keys) {
    const value = input[key];
    if (typeof value === "string" && value !== "") return value;
  }
  return "";
}

/** A reorder's position as the call gave it. */
function position_text(position: unknown): string {
  if (position === undefined) return "";
  return typeof position === "string" ? position : JSON.stringify(position);
}

/** The argument summary shown beside a tool's name. */
export function summarize_tool_args(name: string, input: unknown): string {
  const fields = is_object(input) ? input : {};
  switch (name) {
    case "Bash":
      return one_line(first(fields, "command"));
    case "Grep":
      return one_line([first(fields, "pattern"), first(fields, "path")].filter((part) => part !== "").join(" "));
    case "move_task":
      return `→ ${first(fields, "column")}`;
    case "reorder_task":
      return `→ ${position_text(fields.position)}`;
    case "create_task":
      return "→ Backlog";
    default:
      return one_line(first(fields, "file_path", "path", "pattern", "title", "id", "query"));
  }
}

/** JSON text written again without white space; any other text as it is. */
function compact(text: string): string {
  if (!text.startsWith("{") && !text.startsWith("[")) return text;
  try {
    return JSON.stringify(JSON.parse(text));
  } catch {
    return text;
  }
}

/** A tool result's one-line text: a string, or the text parts of a list; anything else gives "". */
export function summarize_tool_result(content: unknown): string {
  if (typeof content === "string") return one_line(compact(content));
  if (!Array.isArray(content)) return "";
  const texts = content.filter((part) => is_object(part) && "text" in part).map((part) => compact(String(part.text)));
  return one_line(texts.join(" "));
}

/** The changed paths, those under the base directory made relative to it, on one line. */
export function changed_files_summary(changes: unknown, base?: string): string {
  if (!is_object(changes)) return "";
  const prefix = base === undefined ? undefined : `${base}/`;
  const paths = Object.keys(changes).map((path) => (prefix && path.startsWith(prefix) ? path.slice(prefix.length) : path));
  return one_line(paths.join(" "));
}

/** "bash -lc 'npm test'" → "npm test": the rest after a shell's -c or -lc, without its enclosing quotes. */
export function unwrap_command(text: string): string {
  const wrapped = /^\S+ -l?c ([\s\S]*)$/.exec(text);
  if (!wrapped) return text;
  const rest = wrapped[1];
  const quote = rest[0];
  if (rest.length >= 2 && (quote === "'" || quote === '"') && rest.endsWith(quote)) return rest.slice(1, -1);
  return rest;
}
