import * as fs from "node:fs";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import type { Repo } from "../../../../src/store/projects";
import { card } from "../card-fixture";
import { card_on_disk, enter, PROJECT, use_board_world, type BoardWorld } from "../support/board-world";
import { merge_message } from "../../../../src/features/board/merge/merge-values";
import { add_origin, approved_card, commit_file, GIT_STEPS, has_ref, protect, run_git } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const BRANCH = `varnok/${A}-task`;

const merge_worktree = (world: BoardWorld) => path.join(world.f.root, "projects", PROJECT, "work", "_merge", "api");

interface WhereCase {
  origin: boolean;
  /** Set-up of the repo after the card's commit is made. */
  arrange?: (world: BoardWorld, api: Repo, bare: string | undefined) => Promise<void>;
  target?: string;
  toast?: string;
  /** The push failure stored for the repo, when the push is refused. */
  push_failed?: RegExp;
}

const CASES: [string, WhereCase][] = [
  ["with the target checked out elsewhere, merges in the merge worktree", {
    origin: true,
    arrange: async (_world, api) => {
      run_git(api.path, "switch", "-q", "-c", "other");
    },
  }],
  ["cuts a target that only origin has from origin's", {
    origin: true,
    arrange: async (_world, api) => {
      run_git(api.path, "push", "-q", "origin", "main:release");
    },
    target: "release",
    toast: "Cut release in api from origin/release, and pushed it.",
  }],
  ["cuts a target that exists nowhere at the card's fork point", {
    origin: true,
    target: "rel-2",
    toast: "Cut rel-2 in api from where the card forked off main, and pushed it.",
  }],
  ["never fetches or pushes a repo without origin", {
    origin: false,
    target: "rel-3",
    toast: "Cut rel-3 in api from where the card forked off main.",
  }],
  ["makes the merge worktree again when its folder was deleted by hand", {
    origin: true,
    arrange: async (world, api) => {
      run_git(api.path, "switch", "-q", "-c", "other");
      run_git(api.path, "worktree", "add", "-q", "--detach", merge_worktree(world), "main");
      fs.rmSync(merge_worktree(world), { recursive: true });
    },
  }],
  ["records a refused push and still moves the card on", {
    origin: true,
    arrange: async (_world, _api, bare) => protect(bare!),
    push_failed: /^Merged, but pushing main failed\. The merge is on the branch; only the remote is behind:\n.*main is a protected branch/s,
  }],
];

describe("merging a repo", GIT_STEPS, () => {
  it.each(CASES)("%s", async (_name, c) => {
    const api = w.project.repos[0];
    const bare = c.origin ? await add_origin(w, api) : undefined;
    const target = c.target ?? "main";
    const fields = await approved_card(w, A, ["api"], target === "main" ? {} : { targetByRepo: { api: target } });
    await c.arrange?.(w, api, bare);
    const checkout = run_git(api.path, "symbolic-ref", "--short", "HEAD");
    const head = run_git(api.path, "rev-parse", "HEAD");
    await enter(w, [card(A, fields)]);

    await w.b.run_merge_queue();

    expect(w.chrome.errors).toEqual([]);
    const after = (await card_on_disk(w, A))!;
    expect(after.column).toBe("done");
    expect(after.mergeStateByRepo).toEqual({ api: "merged" });
    const tip = run_git(api.path, "rev-parse", BRANCH);
    expect(run_git(api.path, "merge-base", "--is-ancestor", tip, target)).toBe("");
    if (checkout !== target) {
      expect(run_git(api.path, "symbolic-ref", "--short", "HEAD")).toBe(checkout);
      expect(run_git(api.path, "rev-parse", "HEAD")).toBe(head);
      expect(has_ref(merge_worktree(w), "HEAD")).toBe(true);
      expect(run_git(merge_worktree(w), "status", "--porcelain", "--branch").split("\n")[0]).toBe("## HEAD (no branch)");
    }
    expect(w.chrome.toasts).toEqual(c.toast === undefined ? [] : [{ action: "Merge", reply: c.toast }]);
    const pushes = w.f.bridge.calls.filter((call) => call.cmd === "git_run" && ["push", "fetch"].includes(call.args.args[0]));
    if (!bare) expect(pushes).toEqual([]);
    else if (c.push_failed) expect(after.pushFailedByRepo?.api).toMatch(c.push_failed);
    else {
      expect(after).not.toHaveProperty("pushFailedByRepo");
      expect(run_git(bare, "rev-parse", target)).toBe(run_git(api.path, "rev-parse", target));
    }
  });
});

describe("a merge of a reviewed commit by id", GIT_STEPS, () => {
  it.each(["main", "master", "release"])("is named as git names a merge of its branch into %s", async (target) => {
    const api = w.project.repos[0].path;
    run_git(api, "branch", "card/x", "main");
    if (target !== "main") run_git(api, "switch", "-q", "-c", target);
    await commit_file(api, "target.txt", "the target moved\n");
    run_git(api, "switch", "-q", "card/x");
    await commit_file(api, "card.txt", "the card's work\n");
    run_git(api, "switch", "-q", target);
    run_git(api, "merge", "-q", "--no-edit", "card/x");
    expect(merge_message("card/x", target)).toBe(run_git(api, "log", "-1", "--format=%s"));
  });
});
