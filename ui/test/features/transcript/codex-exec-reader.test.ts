import { expect, it } from "vitest";
import { read_codex_exec_line } from "../../../src/features/transcript/codex-exec-reader";
import type { TranscriptEntry } from "../../../src/features/transcript/transcript-model";

const said: TranscriptEntry = { kind: "user", text: "go" };
const reply: TranscriptEntry = { kind: "text", text: "Done." };
const line = (value: object) => JSON.stringify(value);
const exec = { type: "command_execution", id: "c1", command: "/bin/bash -lc 'cargo test'", aggregated_output: "ok\n", exit_code: 0 };
const mcp = (fields: object) => ({ type: "mcp_tool_call", id: "m1", server: "varnok", tool: "mcp__varnok__get_task", arguments: { id: "c9" }, ...fields });
const done_tool = (name: string, args: string, results: string[], id: string) => ({ kind: "tool", ids: [id], name, count: 1, args, results, done: 1 });

it.each([
  { what: "a thread's start", entries: [], event: { type: "thread.started", thread_id: "th-1" }, step: { entries: [], sessionId: "th-1" } },
  { what: "a tool call's start", entries: [], event: { type: "item.started", item: exec }, step: { entries: [], called: ["exec"] } },
  { what: "a message's start", entries: [], event: { type: "item.started", item: { type: "agent_message", text: "" } }, step: { entries: [] } },
  {
    what: "a finished command",
    entries: [said],
    event: { type: "item.completed", item: exec },
    step: { entries: [said, done_tool("exec", "cargo test", ["ok"], "c1")] },
  },
  {
    what: "a tool call's error",
    entries: [],
    event: { type: "item.completed", item: mcp({ error: { message: "no such card" } }) },
    step: { entries: [done_tool("get_task", "c9", ["no such card"], "m1")] },
  },
  {
    what: "a tool call's result",
    entries: [],
    event: { type: "item.completed", item: mcp({ result: { content: [{ type: "text", text: "{ }" }] } }) },
    step: { entries: [done_tool("get_task", "c9", ["{}"], "m1")] },
  },
  {
    what: "a patch",
    entries: [],
    event: { type: "item.completed", item: { type: "file_change", id: "f1", changes: { "/w/a.rs": {} }, stderr: "" } },
    step: { entries: [done_tool("apply_patch", "/w/a.rs", [], "f1")] },
  },
  { what: "a message", entries: [], event: { type: "item.completed", item: { type: "agent_message", text: " Done. \n" } }, step: { entries: [reply] } },
  { what: "an error item", entries: [], event: { type: "item.completed", item: { type: "error", message: "rate limited" } }, step: { entries: [{ kind: "note", text: "rate limited" }] } },
  {
    what: "a turn's end right after the prompt",
    entries: [said],
    event: { type: "turn.completed", usage: {} },
    step: { entries: [said, { kind: "note", text: "The turn ended without a reply." }], done: true },
  },
  { what: "a turn's end after a reply", entries: [said, reply], event: { type: "turn.completed" }, step: { entries: [said, reply], done: true } },
  {
    what: "a failed turn without a message",
    entries: [],
    event: { type: "turn.failed", error: {} },
    step: { entries: [{ kind: "note", text: "the turn failed" }], done: true, error: "the turn failed" },
  },
  {
    what: "a failed turn",
    entries: [],
    event: { type: "turn.failed", error: { message: "quota" } },
    step: { entries: [{ kind: "note", text: "quota" }], done: true, error: "quota" },
  },
] as { what: string; entries: TranscriptEntry[]; event: object; step: object }[])("$what", ({ entries, event, step }) => {
  expect(read_codex_exec_line(entries, line(event))).toEqual(step);
});

it("passes over a line that is not JSON", () => {
  expect(read_codex_exec_line([said], "Reading prompt from stdin...")).toEqual({ entries: [said] });
});
