/**
 * Readers of a one-shot turn's standard output: Claude Code's stream-JSON and Codex's exec
 * events, one JSON object per line. Each line becomes the display lines the live panel shows,
 * and the turn's end becomes its result record.
 */

import { is_object, type JsonObject } from "../../store/json";
import { exec_tool_row, one_line, strip_mcp_prefix, summarize_tool_args, summarize_tool_result } from "../transcript";

/** How a turn ended, as its final event said. */
export interface TurnResult {
  result: string;
  is_error: boolean;
  subtype?: string;
}

export interface TurnReader {
  /** The display lines one output line makes (none for a line that is not JSON). */
  line(text: string): string[];
  /** The result record, once the turn's end was read. */
  said(): TurnResult | undefined;
}

const text_of = (value: unknown): string => (typeof value === "string" ? value : "");

function parse(text: string): JsonObject | undefined {
  try {
    const value: unknown = JSON.parse(text);
    return is_object(value) ? value : undefined;
  } catch {
    return undefined;
  }
}

function claude_block(block: unknown): string {
  if (!is_object(block)) return "";
  switch (block.type) {
    case "text":
      return one_line(text_of(block.text));
    case "tool_use": {
      const name = strip_mcp_prefix(text_of(block.name));
      return `● ${name} ${summarize_tool_args(name, block.input)}`.trim();
    }
    case "tool_result": {
      const summary = summarize_tool_result(block.content);
      return summary !== "" ? `⎿ ${summary}` : "";
    }
    default:
      return "";
  }
}

export function claude_turn_reader(): TurnReader {
  let said: TurnResult | undefined;
  return {
    line(text) {
      const event = parse(text);
      if (!event) return [];
      if (event.type === "result") {
        const subtype = text_of(event.subtype);
        said = { result: text_of(event.result), is_error: event.is_error === true, ...(subtype !== "" ? { subtype } : {}) };
        return [];
      }
      if (event.type === "system" && event.subtype === "init") return [`started · ${text_of(event.model) || "claude"}`];
      const content = is_object(event.message) ? event.message.content : undefined;
      if (!Array.isArray(content)) return [];
      return content.map(claude_block).filter((line) => line !== "");
    },
    said: () => said,
  };
}

function codex_item(item: JsonObject, keep_message: (text: string) => void): string[] {
  if (item.type === "agent_message") {
    const text = text_of(item.text).trim();
    if (text === "") return [];
    keep_message(text);
    return [one_line(text)];
  }
  if (item.type === "error") {
    const message = one_line(text_of(item.message));
    return message !== "" ? [message] : [];
  }
  const row = exec_tool_row(item);
  if (!row) return [];
  const call = `● ${row.name} ${row.args}`.trim();
  return row.result !== "" ? [call, `⎿ ${row.result}`] : [call];
}

export function codex_turn_reader(model: string | undefined): TurnReader {
  let said: TurnResult | undefined;
  let last_message = "";
  const keep_message = (text: string) => (last_message = text);
  return {
    line(text) {
      const event = parse(text);
      if (!event) return [];
      switch (event.type) {
        case "thread.started":
          return [`started · ${model || "codex"}`];
        case "turn.completed":
          said = { result: last_message, is_error: false };
          return [];
        case "turn.failed": {
          const message = is_object(event.error) ? text_of(event.error.message).trim() : "";
          said = { result: last_message, is_error: true, ...(message !== "" ? { subtype: message } : {}) };
          return [];
        }
        case "item.completed":
          return is_object(event.item) ? codex_item(event.item, keep_message) : [];
        default:
          return [];
      }
    },
    said: () => said,
  };
}
