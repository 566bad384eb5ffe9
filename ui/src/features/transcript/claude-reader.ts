/** Claude Code's session transcript: JSON Lines, one record per line. */

import { is_object, type JsonObject } from "../../store/json";
import { line_reader } from "./line-reader";
import { strip_mcp_prefix, summarize_tool_args, summarize_tool_result } from "./summaries";
import { EMPTY_TRANSCRIPT, finish_tool_call_in, push_tool_call, ZERO_USAGE, type TokenUsage, type TranscriptDraft } from "./transcript-model";

const HIDDEN_BLOCKS = [/<system-reminder>[\s\S]*?<\/system-reminder>/g, /<local-command-stdout>[\s\S]*?<\/local-command-stdout>/g];

function element(text: string, name: string): string | undefined {
  const found = new RegExp(`<${name}>([\\s\\S]*?)</${name}>`).exec(text);
  return found?.[1].trim();
}

/** A user message as the person typed it: reminders and command output taken out, a slash command as its name and arguments. */
export function clean_user_text(text: string): string {
  const cleaned = HIDDEN_BLOCKS.reduce((rest, block) => rest.replace(block, ""), text).trim();
  const command = element(cleaned, "command-name");
  if (command === undefined) return cleaned;
  return [command, element(cleaned, "command-args") ?? ""].filter((part) => part !== "").join(" ");
}

function figure(usage: JsonObject, key: string): number {
  const value = usage[key];
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

function message_usage(usage: JsonObject): TokenUsage {
  return {
    input: figure(usage, "input_tokens"),
    output: figure(usage, "output_tokens"),
    cacheRead: figure(usage, "cache_read_input_tokens"),
    cacheWrite: figure(usage, "cache_creation_input_tokens"),
  };
}

/**
 * Adds a message's usage. The lines of one message each carry the message's usage so far, so a
 * line of the message counted last replaces that message's figures instead of adding to them.
 */
function count_usage(draft: TranscriptDraft, message: JsonObject): void {
  if (!is_object(message.usage) || typeof message.id !== "string") return;
  const figures = message_usage(message.usage);
  const before = draft.counted?.id === message.id ? draft.counted.usage : ZERO_USAGE;
  const old = draft.usage ?? ZERO_USAGE;
  draft.usage = {
    input: old.input - before.input + figures.input,
    output: old.output - before.output + figures.output,
    cacheRead: old.cacheRead - before.cacheRead + figures.cacheRead,
    cacheWrite: old.cacheWrite - before.cacheWrite + figures.cacheWrite,
  };
  draft.counted = { id: message.id, usage: figures };
}

function read_assistant(draft: TranscriptDraft, message: JsonObject): void {
  for (const block of Array.isArray(message.content) ? message.content : []) {
    if (!is_object(block)) continue;
    if (block.type === "text" && typeof block.text === "string" && block.text.trim() !== "") {
      draft.entries.push({ kind: "text", text: block.text });
    } else if (block.type === "tool_use" && typeof block.id === "string" && typeof block.name === "string") {
      const name = strip_mcp_prefix(block.name);
      push_tool_call(draft.entries, block.id, name, summarize_tool_args(name, block.input ?? {}));
    }
  }
  if (typeof message.model === "string") draft.model = message.model;
  count_usage(draft, message);
}

function push_user_text(draft: TranscriptDraft, text: string): void {
  const cleaned = clean_user_text(text);
  if (cleaned !== "") draft.entries.push({ kind: "user", text: cleaned });
}

function read_user(draft: TranscriptDraft, message: JsonObject): void {
  if (typeof message.content === "string") {
    push_user_text(draft, message.content);
    return;
  }
  for (const block of Array.isArray(message.content) ? message.content : []) {
    if (!is_object(block)) continue;
    if (block.type === "text" && typeof block.text === "string") push_user_text(draft, block.text);
    else if (block.type === "tool_result" && typeof block.tool_use_id === "string") {
      finish_tool_call_in(draft.entries, block.tool_use_id, summarize_tool_result(block.content));
    }
  }
}

function step(draft: TranscriptDraft, record: JsonObject): void {
  if (record.isSidechain === true || record.isMeta === true) return;
  if (record.type !== "assistant" && record.type !== "user") return;
  if (typeof record.cwd === "string") draft.cwd = record.cwd;
  const message = is_object(record.message) ? record.message : {};
  if (record.type === "assistant") read_assistant(draft, message);
  else read_user(draft, message);
}

export const read_claude_line = line_reader(step);

/** A whole transcript's lines read from the empty state. */
export function read_claude_lines(lines: readonly string[]) {
  return read_claude_line.fold(EMPTY_TRANSCRIPT, lines);
}
