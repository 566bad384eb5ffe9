/** Codex's rollout file: JSON Lines that Codex writes under its home for each session. */

import { is_object, type JsonObject } from "../../store/json";
import { line_reader } from "./line-reader";
import { changed_files_summary, one_line, strip_mcp_prefix, summarize_tool_args, summarize_tool_result } from "./summaries";
import { finish_tool_call_in, push_tool_call, type TranscriptDraft } from "./transcript-model";

function figure(usage: JsonObject, key: string): number {
  const value = usage[key];
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** A message item's text parts, joined with nothing between and trimmed. */
function content_text(content: unknown): string {
  if (!Array.isArray(content)) return "";
  return content
    .filter((part) => is_object(part) && "text" in part)
    .map((part) => String(part.text))
    .join("")
    .trim();
}

/** The command of a CommandExecution item: the script of a shell's -c or -lc, else the words joined. */
function command_text(command: unknown): string {
  if (!Array.isArray(command)) return "";
  if (command[1] === "-lc" || command[1] === "-c") return String(command[2] ?? "");
  return command.map(String).join(" ");
}

function first_text(item: JsonObject, ...keys: string[]): string {
  for (const key of keys) {
    const value = item[key];
    if (typeof value === "string" && value !== "") return value;
  }
  return "";
}

function add_finished(draft: TranscriptDraft, id: string, name: string, args: string, result: string): void {
  push_tool_call(draft.entries, id, name, args);
  finish_tool_call_in(draft.entries, id, result);
}

function read_item(draft: TranscriptDraft, item: JsonObject): void {
  const id = typeof item.id === "string" ? item.id : "";
  switch (item.type) {
    case "UserMessage":
    case "AgentMessage": {
      const text = content_text(item.content);
      if (text !== "") draft.entries.push(item.type === "UserMessage" ? { kind: "user", text } : { kind: "text", text });
      return;
    }
    case "CommandExecution":
      add_finished(draft, id, "exec", one_line(command_text(item.command)), one_line(first_text(item, "aggregated_output", "stdout", "stderr")));
      return;
    case "McpToolCall": {
      const name = strip_mcp_prefix(typeof item.tool === "string" ? item.tool : "");
      const result = is_object(item.result) ? item.result.content : undefined;
      add_finished(draft, id, name, summarize_tool_args(name, item.arguments), summarize_tool_result(result));
      return;
    }
    case "FileChange":
      add_finished(draft, id, "apply_patch", changed_files_summary(item.changes, draft.cwd), one_line(first_text(item, "stderr")));
      return;
  }
}

function read_event(draft: TranscriptDraft, payload: JsonObject): void {
  switch (payload.type) {
    case "task_started":
      draft.working = true;
      return;
    case "task_complete":
      draft.working = false;
      return;
    case "token_count": {
      const total = is_object(payload.info) ? payload.info.total_token_usage : undefined;
      if (!is_object(total)) return;
      const cached = figure(total, "cached_input_tokens");
      draft.usage = {
        input: Math.max(0, figure(total, "input_tokens") - cached),
        output: figure(total, "output_tokens"),
        cacheRead: cached,
        cacheWrite: figure(total, "cache_write_input_tokens"),
      };
      return;
    }
    case "item_completed":
      if (is_object(payload.item)) read_item(draft, payload.item);
      return;
  }
}

function step(draft: TranscriptDraft, record: JsonObject): void {
  const payload = is_object(record.payload) ? record.payload : {};
  if (record.type === "session_meta" && typeof payload.cwd === "string") draft.cwd = payload.cwd;
  else if (record.type === "turn_context" && typeof payload.model === "string") draft.model = payload.model;
  else if (record.type === "event_msg") read_event(draft, payload);
}

export const read_codex_rollout_line = line_reader(step);
