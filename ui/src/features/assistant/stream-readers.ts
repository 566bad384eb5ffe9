/**
 * Claude Code's stream-JSON output (with partial messages), one line at a time, folded into the
 * assistant conversation's entries. Codex's events are read by the transcript's exec reader.
 */

import {
  add_tool_call,
  finish_tool_call,
  last_reply,
  strip_mcp_prefix,
  summarize_tool_args,
  summarize_tool_result,
  type ExecStreamStep,
  type TranscriptEntry,
} from "../transcript";
import { parse_line } from "../../store/events/lines";
import { is_object, type JsonObject } from "../../store/json";
import { login_problem_text } from "../settings";

/** What one line gives: the rows after it, the session id, the tools called, the turn's end and failure. */
export type StreamStep = ExecStreamStep;

type Json = JsonObject;

const TURN_WITHOUT_REPLY = "The turn ended without a reply.";

const object = (value: unknown): Json => (is_object(value) ? value : {});
const text = (value: unknown) => (typeof value === "string" ? value : "");

/** The line written to Claude Code's standard input for one message. */
export function stream_user_line(message: string): string {
  return JSON.stringify({ type: "user", message: { role: "user", content: [{ type: "text", text: message }] } }) + "\n";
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
      const name = strip_mcp_prefix(text(part.name));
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
  const next = last_reply(entries) !== "" ? [...entries] : [...entries, { kind: "note" as const, text: TURN_WITHOUT_REPLY }];
  return { entries: next, ...ids, done: true };
}

export function read_claude_stream_line(entries: readonly TranscriptEntry[], line: string): StreamStep {
  const record = parse_line(line);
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
        if (part.type === "tool_result") next = finish_tool_call(next, text(part.tool_use_id), summarize_tool_result(part.content));
      }
      return { entries: next };
    }
    case "result":
      return claude_result(entries, record);
    default:
      return { entries: [...entries] };
  }
}
