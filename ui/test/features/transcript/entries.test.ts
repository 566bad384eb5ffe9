import { describe, expect, it } from "vitest";
import {
  add_tool_call,
  add_tool_result,
  last_reply,
  one_line,
  read_claude_transcript,
  settle_entries,
  summarize_tool_args,
  summarize_tool_result,
  type TranscriptEntry,
} from "../../../src/features/transcript";

describe("transcript rows", () => {
  it("counts a repeated call into the last row and a different one into a new row", () => {
    let entries = add_tool_call([], "a", "Grep", "x src");
    entries = add_tool_call(entries, "b", "Grep", "x src");
    entries = add_tool_call(entries, "c", "Grep", "y");
    entries = add_tool_result(entries, "b", "3 matches");
    entries = add_tool_result(entries, "zz", "lost");
    expect(entries).toEqual([
      { kind: "tool", ids: ["a", "b"], name: "Grep", count: 2, args: "x src", results: ["3 matches"], done: 1 },
      { kind: "tool", ids: ["c"], name: "Grep", count: 1, args: "y", results: [], done: 0 },
    ]);
    expect(settle_entries([...entries, { kind: "text", text: "so", open: true }])).toEqual([
      { ...entries[0], done: 2 },
      { ...entries[1], done: 1 },
      { kind: "text", text: "so" },
    ]);
  });

  it("takes the last prose after the last message as the reply", () => {
    const entries: TranscriptEntry[] = [
      { kind: "user", text: "a" },
      { kind: "text", text: "old" },
      { kind: "user", text: "b" },
      { kind: "text", text: "new" },
      { kind: "text", text: "  " },
      { kind: "note", text: "n" },
    ];
    expect(last_reply(entries)).toBe("new");
    expect(last_reply([...entries, { kind: "user", text: "c" }])).toBe("");
  });

  const args: [string, object, string][] = [
    ["Bash", { command: "git  status\n-s" }, "git status -s"],
    ["Grep", { pattern: "TODO", path: "src" }, "TODO src"],
    ["mcp__varnok__move_task", { column: "review" }, "→ review"],
    ["reorder_task", { position: 2 }, "→ 2"],
    ["create_task", { title: "x" }, "→ Backlog"],
    ["Read", { file_path: "/a/b.ts" }, "/a/b.ts"],
    ["get_task", { id: "c1", query: "q" }, "c1"],
    ["TodoWrite", {}, ""],
  ];
  it.each(args)("summarises %s %j", (name, input, summary) => {
    expect(summarize_tool_args(name, input)).toBe(summary);
  });

  it("summarises results and cuts long lines", () => {
    expect(summarize_tool_result('{ "a": 1 }')).toBe('{"a":1}');
    expect(summarize_tool_result([{ type: "text", text: "one" }, { type: "image" }, { type: "text", text: "two" }])).toBe("one two");
    expect(one_line("x".repeat(130))).toBe("x".repeat(119) + "…");
  });

  it("reads Claude Code's transcript file without sidechain and meta lines", () => {
    const lines = [
      { type: "user", message: { content: "Hello" } },
      { type: "user", isMeta: true, message: { content: "meta" } },
      { type: "assistant", isSidechain: true, message: { content: [{ type: "text", text: "side" }] } },
      { type: "assistant", message: { content: [{ type: "text", text: "Hi" }, { type: "tool_use", id: "t", name: "mcp__varnok__list_tasks", input: {} }] } },
      { type: "user", message: { content: [{ type: "tool_result", tool_use_id: "t", content: "[]" }] } },
    ].map((line) => JSON.stringify(line));
    expect(read_claude_transcript(["not json", ...lines])).toEqual([
      { kind: "user", text: "Hello" },
      { kind: "text", text: "Hi" },
      { kind: "tool", ids: ["t"], name: "list_tasks", count: 1, args: "", results: ["[]"], done: 1 },
    ]);
  });
});
