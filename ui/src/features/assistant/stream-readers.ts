/**
 * The assistant process's output, one JSON line at a time, folded into the conversation's
 * entries: Claude Code's stream-JSON (with partial messages) and Codex's JSON events.
 */

import {
  add_tool_call,
  add_tool_result,
  bare_tool_name,
  codex_item_call,
  codex_item_tool,
  summarize_tool_args,
  summarize_tool_result,
  type TranscriptEntry,
} from "../transcript";
import { login_problem_text } from "../settings";

export interface StreamStep {
  entries: TranscriptEntry[];
  sessionId?: string;
  /** Tools the line shows being called, without the MCP server prefix. */
  called?: string[];
  /** The line ends the turn. */
  done?: boolean;
  /** The turn's failure text when it ended with an error. */
  error?: string;
}

type Json = Record<string, unknown>;

const TURN_WITHOUT_REPLY = "The turn ended without a reply.";

function parsed(line: string): Json | undefined {
  try {
    const value = JSON.parse(line);
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Json) : undefined;
  } catch {
    return undefined;
  }
}

const object = (value: unknown): Json => (value && typeof value === "object" && !Array.isArray(value) ? (value as Json) : {});
const text = (value: unknown) => (typeof value === "string" ? value : "");

/** The line written to Claude Code's standard input for one message. */
export function stream_user_line(message: string): string {
  return JSON.stringify({ type: "user", message: { role: "user", content: [{ type: "text", text: message }] } }) + "\n";
}

function replied_since_user(entries: readonly TranscriptEntry[]): boolean {
  for (let i = entries.length - 1; i >= 0; i--) {
    const entry = entries[i];
    if (entry.kind === "user") return false;
    if (entry.kind === "text" && entry.text.trim() !== "") return true;
  }
  return false;
}

function with_open_text(entries: readonly TranscriptEntry[], delta: string): TranscriptEntry[] {
  const last = entries[entries.length - 1];
  if (last?.kind === "text" && last.open) return [...entries.slice(0, -1), { ...last, text: last.text + delta }];
  return [...entries, { kind: "text", text: delta, open: true }];
}

function with_closed_text(entries: readonly TranscriptEntry[], content: string): TranscriptEntry[] {
  const last = entries[entries.length - 1];
  if (last?.kind === "text" && last.open) return [...entries.slice(0, -1), { kind: "text", text: content }];
  return [...entries, { kind: "text", text: content }];
}

/** An error note takes the place of the last text when it repeats it; a sign-in failure reads as the login advice. */
function with_error_note(entries: readonly TranscriptEntry[], note: string): TranscriptEntry[] {
  const shown = /not logged in/i.test(note) && note.includes("/login") ? login_problem_text("claude") : note;
  const last = entries[entries.length - 1];
  if (last?.kind === "text" && last.text.trim() === note.trim()) return [...entries.slice(0, -1), { kind: "note", text: shown }];
  return [...entries, { kind: "note", text: shown }];
}

function claude_assistant_message(entries: readonly TranscriptEntry[], message: Json): StreamStep {
  let next = [...entries];
  const called: string[] = [];
  for (const part of Array.isArray(message.content) ? message.content.map(object) : []) {
    if (part.type === "text") next = with_closed_text(next, text(part.text));
    if (part.type === "tool_use") {
      const name = bare_tool_name(text(part.name));
      called.push(name);
      next = add_tool_call(next, text(part.id), name, summarize_tool_args(name, part.input));
    }
  }
  return called.length > 0 ? { entries: next, called } : { entries: next };
}

function claude_result(entries: readonly TranscriptEntry[], line: Json): StreamStep {
  const session = text(line.session_id);
  const ids = session !== "" ? { sessionId: session } : {};
  const failed = line.is_error === true || (line.subtype !== undefined && line.subtype !== "success");
  if (failed) {
    const note = typeof line.result === "string" && line.result !== "" ? line.result : `Turn ended: ${text(line.subtype)}`;
    const error = line.subtype !== undefined ? String(line.subtype) : "error";
    return { entries: with_error_note(entries, note), ...ids, done: true, error };
  }
  const next = replied_since_user(entries) ? [...entries] : [...entries, { kind: "note" as const, text: TURN_WITHOUT_REPLY }];
  return { entries: next, ...ids, done: true };
}

export function read_claude_stream_line(entries: readonly TranscriptEntry[], line: string): StreamStep {
  const record = parsed(line);
  if (!record) return { entries: [...entries] };
  switch (record.type) {
    case "system":
      return record.subtype === "init" && typeof record.session_id === "string" ? { entries: [...entries], sessionId: record.session_id } : { entries: [...entries] };
    case "stream_event": {
      const event = object(record.event);
      if (event.type === "content_block_start" && object(event.content_block).type === "text") return { entries: [...entries, { kind: "text", text: "", open: true }] };
      const delta = object(event.delta);
      if (event.type === "content_block_delta" && delta.type === "text_delta") return { entries: with_open_text(entries, text(delta.text)) };
      return { entries: [...entries] };
    }
    case "assistant":
      return claude_assistant_message(entries, object(record.message));
    case "user": {
      let next = [...entries];
      const content = object(record.message).content;
      for (const part of Array.isArray(content) ? content.map(object) : []) {
        if (part.type === "tool_result") next = add_tool_result(next, text(part.tool_use_id), summarize_tool_result(part.content));
      }
      return { entries: next };
    }
    case "result":
      return claude_result(entries, record);
    default:
      return { entries: [...entries] };
  }
}

export function read_codex_stream_line(entries: readonly TranscriptEntry[], line: string): StreamStep {
  const record = parsed(line);
  if (!record) return { entries: [...entries] };
  const item = object(record.item);
  switch (record.type) {
    case "thread.started":
      return { entries: [...entries], sessionId: text(record.thread_id) };
    case "item.started": {
      const tool = codex_item_tool(item);
      return tool === undefined ? { entries: [...entries] } : { entries: [...entries], called: [tool] };
    }
    case "item.completed": {
      if (item.type === "agent_message") {
        const reply = text(item.text).trim();
        return { entries: reply === "" ? [...entries] : [...entries, { kind: "text", text: reply }] };
      }
      if (item.type === "error") return { entries: [...entries, { kind: "note", text: text(item.message) }] };
      const call = codex_item_call(item);
      if (!call) return { entries: [...entries] };
      return { entries: add_tool_result(add_tool_call(entries, call.id, call.name, call.args), call.id, call.result) };
    }
    case "turn.completed": {
      const next = replied_since_user(entries) ? [...entries] : [...entries, { kind: "note" as const, text: TURN_WITHOUT_REPLY }];
      return { entries: next, done: true };
    }
    case "turn.failed": {
      const message = text(object(record.error).message) || "the turn failed";
      return { entries: [...entries, { kind: "note", text: message }], done: true, error: message };
    }
    default:
      return { entries: [...entries] };
  }
}
