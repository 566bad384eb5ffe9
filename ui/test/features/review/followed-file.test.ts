import { expect, it } from "vitest";
import { parse_diff_result } from "../../../src/features/review/diff-parse";
import { followed_file } from "../../../src/features/review/followed-file";

it("keeps the chosen file while the diff holds it, else opens the diff's first", () => {
  const change = (path: string) => `diff --git a/${path} b/${path}\n--- a/${path}\n+++ b/${path}\n@@ -1,0 +1,1 @@\n+x\n`;
  const files = parse_diff_result(change("b.ts") + change("a.ts")).files;
  const cases: [string | undefined, string | undefined][] = [
    [undefined, "b.ts"],
    ["a.ts", "a.ts"],
    ["gone.ts", "b.ts"],
  ];
  for (const [chosen, open] of cases) expect(followed_file(files, chosen)).toBe(open);
  expect(followed_file([], "a.ts")).toBeUndefined();
});
