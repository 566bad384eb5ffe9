import { describe, expect, it } from "vitest";
import { parse_diff_result } from "../../../src/features/review/diff-parse";
import { language_for_path } from "../../../src/features/review/highlight";
import { author_state, bar_hint, file_row_detail, foot_note, nothing_open, read_only_reason, type PaneFacts } from "../../../src/features/review/pane-texts";
import type { ReviewComment, Task } from "../../../src/store/board-types";

const started: Task = { id: "k", title: "t", body: "", column: "development", createdAt: "", repos: ["api"], baseByRepo: { api: "dev" }, started: true };
const landed: Task = { ...started, started: false, targetByRepo: { api: "release" }, landedByRepo: { api: { before: "1234567890", after: "abcdef0123" } } };
const facts = (card: Task, fields: Partial<PaneFacts> = {}): PaneFacts => ({ card, repo: { name: "api", defaultBranch: "main" }, repo_count: 1, filter: "changed", scope: "fork", ...fields });

describe("the pane's sentences", () => {
  it("notes under the file list by filter, card and scope", () => {
    const cases: [PaneFacts, string][] = [
      [facts(landed, { filter: "all" }), "The tree at abcdef0, in your own checkout."],
      [facts({ ...landed, landedByRepo: {} }, { filter: "all" }), "No merge was recorded for api."],
      [facts(started, { filter: "all" }), "Everything git tracks, plus untracked files."],
      [facts(landed, { scope: "trunk" }), "Everything on release since main."],
      [facts(landed), "What this task changed on release."],
      [facts(started, { repo_count: 2 }), "One review across 2 repos. Comments carry the repo in the path."],
      [facts(started, { scope: "commit" }), "The last commit, and nothing since it."],
      [facts(started), "Uncommitted and untracked work is included."],
    ];
    for (const [given, note] of cases) expect(foot_note(given)).toBe(note);
  });

  it("says why nothing is open", () => {
    const cases: [PaneFacts, string][] = [
      [facts({ ...landed, landedByRepo: {} }, { filter: "all" }), "This task reached Done without a merge Varnok recorded in api, so there is no commit left to read it at."],
      [facts(started, { filter: "all" }), "Pick a file."],
      [facts(started, { scope: "trunk" }), "Nothing changed against main yet."],
      [facts(started, { scope: "commit" }), "The last commit changed nothing."],
      [facts(landed), "The merge that landed this task added nothing to release."],
      [facts(started, { repo_count: 3 }), "Nothing changed in any of the 3 repos yet."],
      [facts(started), "Nothing changed against dev yet."],
    ];
    for (const [given, text] of cases) expect(nothing_open(given)).toBe(text);
  });

  it("describes a file row: folder, rename, deletion or counts", () => {
    const text = [
      "diff --git a/src/a.ts b/src/a.ts\n--- a/src/a.ts\n+++ b/src/a.ts\n@@ -1 +1,2 @@\n-x\n+y\n+z\n",
      "diff --git a/old.ts b/src/new.ts\nsimilarity index 100%\nrename from old.ts\nrename to src/new.ts\n",
      "diff --git a/src/was.ts b/src/now.ts\nsimilarity index 100%\nrename from src/was.ts\nrename to src/now.ts\n",
      "diff --git a/gone.md b/gone.md\ndeleted file mode 100644\n--- a/gone.md\n+++ /dev/null\n@@ -1 +0,0 @@\n-g\n",
    ].join("");
    expect(parse_diff_result(text).files.map(file_row_detail)).toEqual(["src · +2 −1", "src · was old.ts", "src · was was.ts", ". · deleted"]);
  });

  it("hints under the ready count by column and counts", () => {
    const cases: [string, { ready: number; unresolved: number; others: number }, string][] = [
      ["review", { ready: 0, unresolved: 0, others: 2 }, "2 already with the agent · Approve is in the header"],
      ["review", { ready: 0, unresolved: 0, others: 0 }, "nothing to send · Approve is in the header"],
      ["review", { ready: 0, unresolved: 1, others: 1 }, "Approve leaves it unresolved on the card"],
      ["review", { ready: 0, unresolved: 2, others: 2 }, "Approve leaves them unresolved on the card"],
      ["review", { ready: 1, unresolved: 1, others: 0 }, "sent as one message · task returns to Development"],
      ["development", { ready: 1, unresolved: 2, others: 1 }, "1 already with the agent · sent as one message"],
    ];
    for (const [column, counts, hint] of cases) expect(bar_hint(column, counts)).toBe(hint);
  });

  it("names why the file view is read-only and a comment's state", () => {
    expect(read_only_reason(landed, {})).toBe("the worktree is gone and a commit is not editable");
    const reasons = [undefined, "idle", "gone", "working", "waiting", "blocked", "none"].map((sub) => read_only_reason(started, { session: true, sub: sub as never }));
    expect(reasons).toEqual([
      "the session has not said what it is doing yet",
      undefined,
      undefined,
      "the agent is working",
      "the agent is waiting on you",
      "the agent is waiting on a confirmation",
      "the session has not said what it is doing yet",
    ]);
    expect(read_only_reason(started, { sub: "working" })).toBeUndefined();
    const comment = (fields: Partial<ReviewComment>): ReviewComment => ({ id: "c", status: "open", replies: [], body: "", ...fields });
    expect(author_state(comment({}), true)).toBe("draft");
    expect(author_state(comment({ status: "sent", sentRound: 2 }), false)).toBe("sent · review 2, no reply yet");
    expect(author_state(comment({ status: "sent", sentRound: 2 }), true)).toBe("in progress · review 2");
    expect(author_state(comment({ status: "answered" }), false)).toBe("answered");
    expect(author_state(comment({ status: "answered", resolved: true }), false)).toBe("resolved");
  });

  it("highlights by the extension after a last dot that does not start the name", () => {
    const cases: [string, string | undefined][] = [
      ["src/a.TS", "typescript"],
      ["x.tsx", "tsx"],
      ["a/b.yml", "yaml"],
      ["docs/README.md", "markdown"],
      ["img.svg", "markup"],
      ["run.zsh", "bash"],
      [".bashrc", undefined],
      ["dir.js/Makefile", undefined],
      ["a.txt", undefined],
    ];
    for (const [path, language] of cases) expect(language_for_path(path), path).toBe(language);
  });
});
