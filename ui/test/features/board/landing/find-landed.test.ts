import { describe, expect, it } from "vitest";
import { find_landed } from "../../../../src/features/board/landing/find-landed";
import type { LandedRecord, Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";
import { use_board_world, worktree_of } from "../support/board-world";
import { approved_card, commit_file, GIT_STEPS, run_git } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const BRANCH = `varnok/${A}-task`;

interface Commits {
  api: string;
  fork: string;
  tip: string;
}

interface LandedCase {
  /** How the branch is merged into main by hand, if at all. */
  merge: string[];
  fields?: Partial<Task>;
  /** The branch gets a commit after the reviewed one, before the merge by hand. */
  later?: true;
  expected: (at: Commits) => LandedRecord | undefined;
}

describe("find_landed", GIT_STEPS, () => {
  it.each<[string, LandedCase]>([
    ["a merge commit made by hand: its first parent and itself", {
      merge: ["--no-ff"],
      expected: ({ api }) => ({ before: run_git(api, "rev-parse", "main^1"), after: run_git(api, "rev-parse", "main") }),
    }],
    ["a fast-forward by hand: the fork point from the base and the reviewed commit", { merge: ["--ff-only"], expected: ({ fork, tip }) => ({ before: fork, after: tip }) }],
    ["a branch not in its target has not landed", { merge: [], expected: () => undefined }],
    ["a card whose target is its own branch never lands", { merge: ["--ff-only"], fields: { targetByRepo: { api: BRANCH } }, expected: () => undefined }],
    ["a card without a reviewed commit has not landed", { merge: ["--ff-only"], fields: { reviewedCommitByRepo: {} }, expected: () => undefined }],
    ["the reviewed commit inside a later commit merged by hand: the fork point and the reviewed commit", {
      merge: ["--ff-only"],
      later: true,
      expected: ({ fork, tip }) => ({ before: fork, after: tip }),
    }],
  ])("%s", async (_name, c) => {
    const api = w.project.repos[0].path;
    const fork = run_git(api, "rev-parse", "main");
    const approved = await approved_card(w, A, ["api"]);
    const tip = run_git(api, "rev-parse", BRANCH);
    const one = card(A, { ...approved, reviewedCommitByRepo: { api: tip }, ...c.fields });
    if (c.later) await commit_file(worktree_of(w, A), "later.txt", "after the review\n");
    if (c.merge.length > 0) run_git(api, "merge", "-q", "--no-edit", ...c.merge, BRANCH);
    expect(await find_landed(w.project.repos[0], one)).toEqual(c.expected({ api, fork, tip }));
  });
});
