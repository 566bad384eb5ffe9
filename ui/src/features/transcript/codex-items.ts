/** Codex items (commands, MCP tool calls, file changes) as transcript tool rows. */

import { one_line } from "./entries";
import { bare_tool_name, summarize_tool_args, summarize_tool_result } from "./summaries";

type Json = Record<string, unknown>;

export interface ItemCall {
  id: string;
  name: string;
  args: string;
  result: string;
}

/** A command without its shell wrapper ("bash -lc ...") and one pair of surrounding quotes. */
export function bare_command(command: string): string {
  const unwrapped = command.replace(/^\S+ -l?c /, "");
  const quoted = /^(['"])([\s\S]*)\1$/.exec(unwrapped);
  return quoted ? quoted[2] : unwrapped;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** The tool name an item is shown under, or none for items that are not tool calls. */
export function codex_item_tool(item: Json): string | undefined {
  if (item.type === "command_execution") return "exec";
  if (item.type === "mcp_tool_call") return bare_tool_name(text(item.tool));
  if (item.type === "file_change") return "apply_patch";
  return undefined;
}

export function codex_item_call(item: Json): ItemCall | undefined {
  const name = codex_item_tool(item);
  if (name === undefined) return undefined;
  const id = text(item.id);
  if (item.type === "command_execution") {
    const command = Array.isArray(item.command) ? item.command.join(" ") : text(item.command);
    return { id, name, args: one_line(bare_command(command)), result: one_line(text(item.aggregated_output)) };
  }
  if (item.type === "mcp_tool_call") {
    const error = item.error;
    const result =
      error !== undefined && error !== null
        ? one_line(typeof error === "object" ? text((error as Json).message) || JSON.stringify(error) : String(error))
        : summarize_tool_result((item.result as Json | undefined)?.content);
    return { id, name, args: summarize_tool_args(name, item.arguments), result };
  }
  const changes = item.changes && typeof item.changes === "object" ? Object.keys(item.changes) : [];
  const paths = Array.isArray(item.changes) ? item.changes.map((change: Json) => text(change?.path)) : changes;
  return { id, name, args: one_line(paths.join(" ")), result: one_line(text(item.stderr)) };
}
