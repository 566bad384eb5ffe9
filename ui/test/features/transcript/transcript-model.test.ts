import { expect, it } from "vitest";
import {
  add_finished_tool_call,
  add_tool_call,
  finish_tool_call,
  last_reply,
  settle_entries,
  type TranscriptEntry,
} from "../../../src/features/transcript/transcript-model";

const tool = (ids: string[], fields: Partial<TranscriptEntry & { kind: "tool" }> = {}): TranscriptEntry => ({
  kind: "tool",
  ids,
  name: "Read",
  count: ids.length,
  args: "/a",
  results: [],
  done: 0,
  ...fields,
});

interface Case {
  what: string;
  run: (rows: TranscriptEntry[]) => TranscriptEntry[];
  rows: TranscriptEntry[];
  after: TranscriptEntry[];
}

it.each<Case>([
  {
    what: "a call like the last row joins it",
    run: (rows: TranscriptEntry[]) => add_tool_call(rows, "t2", "Read", "/a"),
    rows: [tool(["t1"])],
    after: [tool(["t1", "t2"])],
  },
  {
    what: "a call with other arguments starts a row",
    run: (rows: TranscriptEntry[]) => add_tool_call(rows, "t2", "Read", "/b"),
    rows: [tool(["t1"])],
    after: [tool(["t1"]), tool(["t2"], { args: "/b" })],
  },
  {
    what: "a result finishes the latest row that holds the call",
    run: (rows: TranscriptEntry[]) => finish_tool_call(rows, "t1", "ok"),
    rows: [tool(["t1"]), { kind: "user", text: "again" }, tool(["t1"])],
    after: [tool(["t1"]), { kind: "user", text: "again" }, tool(["t1"], { done: 1, results: ["ok"] })],
  },
  {
    what: "an empty result counts without a text",
    run: (rows: TranscriptEntry[]) => finish_tool_call(rows, "t1", ""),
    rows: [tool(["t1"])],
    after: [tool(["t1"], { done: 1 })],
  },
  {
    what: "a finished call is one row, done",
    run: (rows: TranscriptEntry[]) => add_finished_tool_call(rows, "t2", "Read", "/a", "r"),
    rows: [tool(["t1"], { done: 1 })],
    after: [tool(["t1", "t2"], { done: 2, results: ["r"] })],
  },
  {
    what: "settling closes open prose and finishes running calls",
    run: settle_entries,
    rows: [{ kind: "text", text: "x", open: true }, tool(["t1", "t2"], { done: 1 })],
    after: [{ kind: "text", text: "x" }, tool(["t1", "t2"], { done: 2 })],
  },
])("$what, leaving the rows given as they were", ({ run, rows, after }) => {
  const before = structuredClone(rows);
  expect(run(rows)).toEqual(after);
  expect(rows).toEqual(before);
});

it.each([
  { rows: [{ kind: "text", text: "answer" }, tool(["t"]), { kind: "text", text: "  " }], reply: "answer" },
  { rows: [{ kind: "text", text: "old" }, { kind: "user", text: "q" }], reply: "" },
  { rows: [], reply: "" },
] as { rows: TranscriptEntry[]; reply: string }[])("last_reply is $reply", ({ rows, reply }) => {
  expect(last_reply(rows)).toBe(reply);
});
