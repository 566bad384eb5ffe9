import { describe, expect, it } from "vitest";
import { find_landed } from "../../../../src/features/board/landing/find-landed";
import type { LandedRecord, Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";
import { use_board_world } from "../support/board-world";
import { approved_card, GIT_STEPS, run_git } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const BRANCH = `varnok/${A}-task`;

interface Commits {
  api: string;
  fork: string;
  tip: string;
}

describe("find_landed", GIT_STEPS, () => {
  it.each<[string, string[], Partial<Task>, (at: Commits) => LandedRecord | undefined]>([
    ["a merge commit made by hand: its first parent and itself", ["--no-ff"], {}, ({ api }) => ({ before: run_git(api, "rev-parse", "main^1"), after: run_git(api, "rev-parse", "main") })],
    ["a fast-forward by hand: the fork point from the base and the tip", ["--ff-only"], {}, ({ fork, tip }) => ({ before: fork, after: tip })],
    ["a branch not in its target has not landed", [], {}, () => undefined],
    ["a card whose target is its own branch never lands", ["--ff-only"], { targetByRepo: { api: BRANCH } }, () => undefined],
  ])("%s", async (_name, merge, fields, expected) => {
    const api = w.project.repos[0].path;
    const fork = run_git(api, "rev-parse", "main");
    const one = card(A, { ...(await approved_card(w, A, ["api"])), ...fields });
    const tip = run_git(api, "rev-parse", BRANCH);
    if (merge.length > 0) run_git(api, "merge", "-q", "--no-edit", ...merge, BRANCH);
    expect(await find_landed(w.project.repos[0], one)).toEqual(expected({ api, fork, tip }));
  });
});
