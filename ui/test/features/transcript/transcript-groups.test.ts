import { expect, it } from "vitest";
import { fold_label, folds, group_entries, run_open } from "../../../src/features/transcript/transcript-groups";
import type { ToolEntry, TranscriptEntry } from "../../../src/features/transcript/transcript-model";

const row = (id: string, count = 1, done = count): ToolEntry => ({ kind: "tool", ids: [id], name: "Read", count, args: id, results: [], done });
const text: TranscriptEntry = { kind: "text", text: "t" };

it("groups consecutive tool rows into runs keyed by their first row's index", () => {
  const groups = group_entries([row("a"), row("b"), text, row("c"), text]);
  expect(groups.map((group) => [group.kind, group.index, group.kind === "run" ? group.rows.length : 1])).toEqual([
    ["run", 0, 2],
    ["single", 2, 1],
    ["run", 3, 1],
    ["single", 4, 1],
  ]);
});

it.each([
  { rows: [row("a"), row("b"), row("c")], folds: false, label: "3 tool calls" },
  { rows: [row("a", 3), row("b", 2), row("c", 3), row("d")], folds: true, label: "9 tool calls" },
])("a run of $rows.length rows folds: $folds", ({ rows, folds: folded, label }) => {
  expect(folds(rows)).toBe(folded);
  expect(fold_label(rows)).toBe(label);
});

it.each([
  { what: "an earlier finished run", rows: [row("a")], last: false, toggled: undefined, open: false },
  { what: "the last run", rows: [row("a")], last: true, toggled: undefined, open: true },
  { what: "an earlier run with a running call", rows: [row("a"), row("b", 2, 1)], last: false, toggled: undefined, open: true },
  { what: "the last run the user closed", rows: [row("a")], last: true, toggled: false, open: false },
  { what: "an earlier run the user opened", rows: [row("a")], last: false, toggled: true, open: true },
])("$what is open: $open", ({ rows, last, toggled, open }) => {
  expect(run_open(rows, last, toggled)).toBe(open);
});
