import { describe, expect, it } from "vitest";
import {
  changed_files_summary,
  one_line,
  strip_mcp_prefix,
  summarize_tool_args,
  summarize_tool_result,
  unwrap_command,
} from "../../../src/features/transcript/summaries";

describe("one_line", () => {
  it.each([
    { text: "  a\n\tb   c \r\n", line: "a b c" },
    { text: "x".repeat(120), line: "x".repeat(120) },
    { text: "x".repeat(121), line: `${"x".repeat(119)}…` },
    // A character outside the basic plane counts as one, and is never cut in half.
    { text: "😀".repeat(130), line: `${"😀".repeat(119)}…` },
  ])("$text.length characters → $line.length", ({ text, line }) => {
    expect(one_line(text)).toBe(line);
  });
});

it.each([
  ["mcp__varnok__move_task", "move_task"],
  ["mcp__other_server__do__it", "do__it"],
  ["Read", "Read"],
  ["mcp__nothing", "mcp__nothing"],
])("strip_mcp_prefix(%s) is %s", (name, stripped) => {
  expect(strip_mcp_prefix(name)).toBe(stripped);
});

it.each([
  { name: "Bash", input: { command: "ls\n  -la", description: "List" }, summary: "ls -la" },
  { name: "Grep", input: { pattern: "TODO", path: "src" }, summary: "TODO src" },
  { name: "Grep", input: { pattern: "", path: "src" }, summary: "src" },
  { name: "move_task", input: { column: "x".repeat(130) }, summary: `→ ${"x".repeat(130)}` },
  { name: "reorder_task", input: { position: 2 }, summary: "→ 2" },
  { name: "create_task", input: { title: "New" }, summary: "→ Backlog" },
  { name: "Edit", input: { file_path: "", path: "/p", title: "t" }, summary: "/p" },
  { name: "WebSearch", input: { query: "q" }, summary: "q" },
  { name: "Task", input: { count: 3 }, summary: "" },
  { name: "Read", input: "not an object", summary: "" },
])("summarize_tool_args($name) is $summary", ({ name, input, summary }) => {
  expect(summarize_tool_args(name, input)).toBe(summary);
});

it.each([
  { content: '{ "a": [1, 2] }', result: '{"a":[1,2]}' },
  { content: "{ not json", result: "{ not json" },
  { content: [{ type: "text", text: "[ 1 ]" }, { type: "image" }, { type: "text", text: "b" }], result: "[1] b" },
  { content: 42, result: "" },
])("summarize_tool_result($content) is $result", ({ content, result }) => {
  expect(summarize_tool_result(content)).toBe(result);
});

it.each([
  { text: "bash -lc 'npm test'", command: "npm test" },
  { text: '/bin/zsh -c "a\nb"', command: "a\nb" },
  { text: "sh -c 'unbalanced", command: "'unbalanced" },
  { text: "npm test", command: "npm test" },
  { text: "bash -x 'y'", command: "bash -x 'y'" },
])("unwrap_command($text) is $command", ({ text, command }) => {
  expect(unwrap_command(text)).toBe(command);
});

it.each([
  { changes: { "/w/a.ts": {}, "/w2/b.ts": {}, "/w/sub/c.ts": {} }, base: "/w", summary: "a.ts /w2/b.ts sub/c.ts" },
  { changes: { "/w/a.ts": {} }, base: undefined, summary: "/w/a.ts" },
  { changes: ["not", "an object"], base: "/w", summary: "" },
])("changed_files_summary lists $summary", ({ changes, base, summary }) => {
  expect(changed_files_summary(changes, base)).toBe(summary);
});
