/** One-line summaries of tool calls and their results for transcript rows. */

import { one_line } from "./entries";

/** A tool's name without the "mcp__" + server + "__" prefix of an MCP server's tools. */
export function bare_tool_name(name: string): string {
  const match = /^mcp__.+?__(.+)$/.exec(name);
  return match ? match[1] : name;
}

const text_of = (value: unknown) => (typeof value === "string" ? value : "");

export function summarize_tool_args(name: string, input: unknown): string {
  const args = input !== null && typeof input === "object" ? (input as Record<string, unknown>) : {};
  switch (bare_tool_name(name)) {
    case "Bash":
      return one_line(text_of(args.command));
    case "Grep":
      return one_line([text_of(args.pattern), text_of(args.path)].filter((part) => part !== "").join(" "));
    case "move_task":
      return one_line(`→ ${text_of(args.column)}`);
    case "reorder_task":
      return one_line(`→ ${String(args.position ?? "")}`);
    case "create_task":
      return "→ Backlog";
  }
  for (const key of ["file_path", "path", "pattern", "title", "id", "query"]) {
    const value = text_of(args[key]);
    if (value !== "") return one_line(value);
  }
  return "";
}

/** A text content (JSON re-serialised compactly) or the "text" parts of a content list. */
export function summarize_tool_result(content: unknown): string {
  if (typeof content === "string") {
    try {
      return one_line(JSON.stringify(JSON.parse(content)));
    } catch {
      return one_line(content);
    }
  }
  if (Array.isArray(content)) {
    const texts = content.flatMap((part) => (part && typeof part === "object" && typeof part.text === "string" ? [part.text as string] : []));
    return one_line(texts.join(" "));
  }
  return "";
}
