import { expect, it } from "vitest";
import { parse_diff_result } from "../../../src/features/review/diff-parse";
import { change_count, first_changes } from "../../../src/features/review/drawn-hunks";

it("draws a diff's first changes: whole hunks, then the start of the next", () => {
  const hunk = (at: number, n: number) => `@@ -${at},0 +${at},${n} @@\n` + Array.from({ length: n }, (_, i) => `+l${at + i}\n`).join("");
  const hunks = parse_diff_result(`diff --git a/f b/f\n--- a/f\n+++ b/f\n${hunk(1, 3)}${hunk(10, 4)}`).files[0].hunks;
  const drawn = (count: number) => first_changes(hunks, count).map((one) => one.changes.map((change) => change.content).join(","));
  expect(drawn(0)).toEqual([]);
  expect(drawn(2)).toEqual(["l1,l2"]);
  expect(drawn(5)).toEqual(["l1,l2,l3", "l10,l11"]);
  expect(drawn(99)).toEqual(["l1,l2,l3", "l10,l11,l12,l13"]);
  expect(first_changes(hunks, 99)[1]).toBe(hunks[1]);
  expect(change_count(hunks)).toBe(7);
});
