import { describe, expect, it } from "vitest";
import { comment_order, match_change, place_in_diff, place_in_file, ready_comments } from "../../../src/features/review/comment-placing";
import { parse_diff_result } from "../../../src/features/review/diff-parse";
import { change_key } from "../../../src/features/review/diff-records";
import type { ReviewComment } from "../../../src/store/board-types";

const diff = parse_diff_result(
  "diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,6 +1,7 @@\n same\n-gone\n+x = 1\n mid\n+x = 1\n tail\n+ indented\n same\n",
);
const changes = diff.files[0].hunks[0].changes;
const key = (change: ReturnType<typeof match_change>) => change && change_key(change);
const comment = (fields: Partial<ReviewComment>): ReviewComment => ({ id: "c", status: "open", replies: [], repo: "api", file: "f", body: "b", ...fields });

describe("where comments hang", () => {
  it("matches a line by its text, nearest the given line, then less its first character, then by number", () => {
    const cases: [string, number | undefined, string | undefined][] = [
      ["x = 1", undefined, "I2"],
      ["x = 1", 5, "I4"],
      ["x = 1", 3, "I2"], // equally near I2 and I4: the earlier
      ["indented", undefined, "I6"],
      ["nothing like it", 4, "I4"],
      ["nothing like it", undefined, undefined],
    ];
    for (const [context, line, expected] of cases) expect(key(match_change(changes, context, line)), `${context}@${line}`).toBe(expected);
  });

  it("keeps a comment on its change key while that change holds its line, else follows its text", () => {
    const cases: [Partial<ReviewComment>, string | undefined][] = [
      [{ changeKey: "N3", context: "mid" }, "N3"],
      [{ changeKey: "N3" }, "N3"],
      [{ changeKey: "I40", context: "tail" }, "N4"],
      [{ changeKey: "I2", context: "tail" }, "N4"], // the key names another line now
      [{ changeKey: "N3", context: "vanished" }, undefined],
      [{ changeKey: "I40", context: "vanished" }, undefined],
    ];
    for (const [fields, expected] of cases) expect(place_in_diff(comment(fields), changes), JSON.stringify(fields)).toBe(expected);
  });

  it("follows a comment on an added line when the agent adds lines above it", () => {
    const before = parse_diff_result("diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,2 +1,4 @@\n a\n+}\n+check();\n b\n");
    const after = parse_diff_result("diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -1,2 +1,7 @@\n a\n+log();\n+}\n+log();\n+}\n+check();\n b\n");
    const made = comment({ changeKey: "I3", context: "check();", line: 3 });
    expect(place_in_diff(made, before.files[0].hunks[0].changes)).toBe("I3");
    expect(place_in_diff(made, after.files[0].hunks[0].changes)).toBe("I6");
  });

  it("places a comment in a file on the equal line nearest its line, the upper one on a tie, line 1 without one", () => {
    const lines = ["a", "dup", "b", "c", "dup", "e", " lead"];
    const cases: [Partial<ReviewComment>, number | undefined][] = [
      [{ context: "dup", line: 5 }, 5],
      [{ context: "dup", line: 3 }, 2],
      [{ context: "dup", line: 4 }, 5],
      [{ context: "dup", line: 3.5 }, 2],
      [{ context: "dup" }, 2],
      [{ context: "lead", line: 1 }, 7],
      [{ context: "missing", line: 2 }, undefined],
    ];
    for (const [fields, line] of cases) expect(place_in_file(comment(fields), lines), JSON.stringify(fields)).toBe(line);
  });

  it("walks comments on all the changes first, then by repo, diff file, path and line, keeping draft order on ties", () => {
    const diffs = { web: parse_diff_result("diff --git a/z b/z\n--- a/z\n+++ b/z\n@@ -1 +1 @@\n-a\n+b\n"), api: diff };
    const draft: ReviewComment[] = [
      comment({ id: "1", repo: "web", file: "other", line: 1 }),
      comment({ id: "2", repo: "api", file: "f", line: 9 }),
      comment({ id: "3", repo: "web", file: "z", line: 4 }),
      { id: "4", status: "open", replies: [], body: "all" },
      comment({ id: "5", repo: "gone", file: "a", line: 1 }),
      comment({ id: "6", repo: "api", file: "f" }),
      comment({ id: "7", repo: "api", file: "f" }),
      comment({ id: "8", repo: "web", file: "also-other", line: 1 }),
    ];
    expect(comment_order(draft, ["api", "web"], diffs).map((one) => one.id)).toEqual(["4", "6", "7", "2", "3", "8", "1", "5"]);
  });

  it("counts as ready only open comments that are not resolved", () => {
    const draft = [comment({ id: "a" }), comment({ id: "b", resolved: true }), comment({ id: "c", status: "sent" }), comment({ id: "d", status: "answered" })];
    expect(ready_comments(draft).map((one) => one.id)).toEqual(["a"]);
  });
});
