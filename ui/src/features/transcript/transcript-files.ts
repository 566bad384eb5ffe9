/**
 * The entries of an agent's own transcript file, to show a resumed conversation: Claude Code's
 * session file and Codex's rollout file, one JSON object per line.
 */

import { add_tool_call, add_tool_result, type TranscriptEntry } from "./entries";
import { bare_tool_name, summarize_tool_args, summarize_tool_result } from "./summaries";
import { codex_item_call } from "./codex-items";

type Json = Record<string, unknown>;

function parsed(line: string): Json | undefined {
  try {
    const value = JSON.parse(line);
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Json) : undefined;
  } catch {
    return undefined;
  }
}

const object = (value: unknown): Json => (value && typeof value === "object" && !Array.isArray(value) ? (value as Json) : {});
const list = (value: unknown): Json[] => (Array.isArray(value) ? value.map(object) : []);

/** User and assistant messages, tool calls and results; sidechain and meta lines are skipped. */
export function read_claude_transcript(lines: readonly string[]): TranscriptEntry[] {
  let entries: TranscriptEntry[] = [];
  for (const line of lines) {
    const record = parsed(line);
    if (!record || record.isSidechain === true || record.isMeta === true) continue;
    const message = object(record.message);
    if (record.type === "user") {
      if (typeof message.content === "string") {
        entries.push({ kind: "user", text: message.content });
        continue;
      }
      for (const part of list(message.content)) {
        if (part.type === "text" && typeof part.text === "string") entries.push({ kind: "user", text: part.text });
        if (part.type === "tool_result") entries = add_tool_result(entries, String(part.tool_use_id ?? ""), summarize_tool_result(part.content));
      }
    } else if (record.type === "assistant") {
      for (const part of list(message.content)) {
        if (part.type === "text" && typeof part.text === "string" && part.text.trim() !== "") entries.push({ kind: "text", text: part.text });
        if (part.type === "tool_use") {
          const name = bare_tool_name(String(part.name ?? ""));
          entries = add_tool_call(entries, String(part.id ?? ""), name, summarize_tool_args(name, part.input));
        }
      }
    }
  }
  return entries;
}

/** User and agent messages, commands, MCP tool calls and file changes of a Codex session file. */
export function read_codex_rollout(lines: readonly string[]): TranscriptEntry[] {
  let entries: TranscriptEntry[] = [];
  for (const line of lines) {
    const record = parsed(line);
    if (!record) continue;
    const payload = object(record.payload);
    if (record.type === "event_msg" && payload.type === "user_message" && typeof payload.message === "string") {
      entries.push({ kind: "user", text: payload.message });
    } else if (record.type === "event_msg" && payload.type === "agent_message" && typeof payload.message === "string") {
      if (payload.message.trim() !== "") entries.push({ kind: "text", text: payload.message.trim() });
    } else if (record.type === "item.completed" || (record.type === "response_item" && payload.type !== "message")) {
      const call = codex_item_call(object(record.item ?? payload));
      if (call) entries = add_tool_result(add_tool_call(entries, call.id, call.name, call.args), call.id, call.result);
    }
  }
  return entries;
}
