/** Codex's event stream: one JSON event per line of a one-shot turn's standard output. */

import { parse_line } from "../../store/events/lines";
import { is_object, type JsonObject } from "../../store/json";
import { changed_files_summary, one_line, strip_mcp_prefix, summarize_tool_args, summarize_tool_result, unwrap_command } from "./summaries";
import { add_finished_tool_call, last_reply, type TranscriptEntry } from "./transcript-model";

/** What one line of the stream gives: the rows after it, and the facts it carries. */
export interface ExecStreamStep {
  entries: TranscriptEntry[];
  sessionId?: string;
  called?: string[];
  done?: true;
  error?: string;
}

/** A tool row's name, arguments and result. */
interface ToolRow {
  name: string;
  args: string;
  result: string;
}

const TURN_WITHOUT_REPLY = "The turn ended without a reply.";
const TURN_FAILED = "the turn failed";

function text_of(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function mcp_error(error: unknown): string {
  if (is_object(error)) return text_of(error.message);
  return text_of(error);
}

/** The tool row an item stands for, or none for items that are not tool calls. */
export function exec_tool_row(item: JsonObject): ToolRow | undefined {
  switch (item.type) {
    case "command_execution":
      return { name: "exec", args: one_line(unwrap_command(text_of(item.command))), result: one_line(text_of(item.aggregated_output)) };
    case "mcp_tool_call": {
      const name = strip_mcp_prefix(text_of(item.tool));
      const error = mcp_error(item.error);
      const content = is_object(item.result) ? item.result.content : undefined;
      return { name, args: summarize_tool_args(name, item.arguments), result: error !== "" ? one_line(error) : summarize_tool_result(content) };
    }
    case "file_change":
      return { name: "apply_patch", args: changed_files_summary(item.changes), result: one_line(text_of(item.stderr)) };
    default:
      return undefined;
  }
}

function item_completed(entries: TranscriptEntry[], item: JsonObject): TranscriptEntry[] {
  if (item.type === "agent_message") {
    const text = text_of(item.text).trim();
    return text === "" ? entries : [...entries, { kind: "text", text }];
  }
  if (item.type === "error") return [...entries, { kind: "note", text: text_of(item.message) }];
  const row = exec_tool_row(item);
  return row ? add_finished_tool_call(entries, text_of(item.id), row.name, row.args, row.result) : entries;
}

export function read_codex_exec_line(entries: TranscriptEntry[], line: string): ExecStreamStep {
  const event = parse_line(line);
  if (!event) return { entries };
  const item = is_object(event.item) ? event.item : undefined;
  switch (event.type) {
    case "thread.started":
      return typeof event.thread_id === "string" ? { entries, sessionId: event.thread_id } : { entries };
    case "item.started": {
      const row = item && exec_tool_row(item);
      return row ? { entries, called: [row.name] } : { entries };
    }
    case "item.completed":
      return { entries: item ? item_completed(entries, item) : entries };
    case "turn.completed":
      return { entries: last_reply(entries) === "" ? [...entries, { kind: "note", text: TURN_WITHOUT_REPLY }] : entries, done: true };
    case "turn.failed": {
      const error = (is_object(event.error) ? text_of(event.error.message) : "") || TURN_FAILED;
      return { entries: [...entries, { kind: "note", text: error }], done: true, error };
    }
    default:
      return { entries };
  }
}
