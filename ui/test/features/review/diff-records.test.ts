import { describe, expect, it } from "vitest";
import { parse_diff_result } from "../../../src/features/review/diff-parse";
import { change_key, change_line, diff_file_path, split_lines, type DiffFile } from "../../../src/features/review/diff-records";

describe("diff records", () => {
  it("splits lines without a last empty line for a final line feed", () => {
    const cases: [string, string[]][] = [
      ["", [""]],
      ["a", ["a"]],
      ["a\n", ["a"]],
      ["a\nb\n", ["a", "b"]],
      ["a\n\n", ["a", ""]],
      ["\n", [""]],
    ];
    for (const [text, lines] of cases) expect(split_lines(text), JSON.stringify(text)).toEqual(lines);
  });

  it("keys and numbers each kind of change as comments store them", () => {
    const text = "diff --git a/x b/x\nindex 1..2 100644\n--- a/x\n+++ b/x\n@@ -3,3 +3,3 @@\n keep\n-old\n+new\n tail\n";
    const changes = parse_diff_result(text).files[0].hunks[0].changes;
    expect(changes.map((change) => [change_key(change), change_line(change), change.content])).toEqual([
      ["N3", 3, "keep"],
      ["D4", 4, "old"],
      ["I4", 4, "new"],
      ["N5", 5, "tail"],
    ]);
  });

  it("names a file by its new path, a deleted one by its old path", () => {
    const file = (oldPath: string, newPath: string) => ({ oldPath, newPath }) as DiffFile;
    expect(diff_file_path(file("a", "b"))).toBe("b");
    expect(diff_file_path(file("gone", "/dev/null"))).toBe("gone");
    expect(diff_file_path(file("/dev/null", ""))).toBe("(unknown)");
  });

  it("counts inserts and deletes over every file; white space alone is the empty result", () => {
    expect(parse_diff_result(" \n\t\n")).toEqual({ files: [], added: 0, removed: 0 });
    const two = [
      "diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1,2 +1,1 @@\n-a\n-b\n+c\n",
      "diff --git a/y b/y\nnew file mode 100644\n--- /dev/null\n+++ b/y\n@@ -0,0 +1,2 @@\n+1\n+2\n",
    ].join("");
    const result = parse_diff_result(two);
    expect([result.files.length, result.added, result.removed]).toEqual([2, 3, 2]);
  });

  it("reads the paths git quotes: non-ASCII bytes, quotes, and blanks that end in a tab", () => {
    const text = [
      'diff --git "a/\\303\\274.txt" "b/\\303\\274.txt"\nnew file mode 100644\n--- /dev/null\n+++ "b/\\303\\274.txt"\n@@ -0,0 +1 @@\n+u\n',
      'diff --git "a/quo\\"te" "b/quo\\"te"\nnew file mode 100644\n--- /dev/null\n+++ "b/quo\\"te"\n@@ -0,0 +1 @@\n+q\n',
      "diff --git a/a b b/a b\nnew file mode 100644\n--- /dev/null\n+++ b/a b\t\n@@ -0,0 +1 @@\n+++ \"kept\"\t\n",
    ].join("");
    const files = parse_diff_result(text).files;
    expect(files.map(diff_file_path)).toEqual(["ü.txt", 'quo"te', "a b"]);
    expect(files[2].hunks[0].changes[0].content).toBe('++ "kept"\t');
  });
});
