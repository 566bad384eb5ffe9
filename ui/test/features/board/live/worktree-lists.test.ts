import * as path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { WorktreeLists } from "../../../../src/features/board/live/worktree-lists";
import type { Repo } from "../../../../src/store/projects";
import { use_fixture } from "../../../fixture";
import { git, make_repo, serve_git } from "../../../git-backend";

const f = use_fixture();
let repo: Repo;
const listings = () => f.bridge.calls.filter((call) => call.cmd === "git_run" && call.args.args[0] === "worktree").length;
/** A change where git records the worktrees, as the watch would tell it, once told. */
const told = async (changed: string) => {
  f.bridge.changed(changed);
  await new Promise((resolve) => setTimeout(resolve, 300));
};

beforeEach(async () => {
  serve_git(f.bridge);
  repo = { name: "api", path: await make_repo(path.join(f.home, "api")), defaultBranch: "main" };
});

describe("worktree lists", () => {
  it("list a repository once while git's records of its worktrees stand, and again once they change", async () => {
    const lists = new WorktreeLists();
    const worktree = path.join(f.home, "wt1");
    expect(await lists.paths([repo])).toEqual(new Set([repo.path]));
    expect(await lists.paths([repo])).toEqual(new Set([repo.path]));
    expect(listings()).toBe(1);

    // The first worktree makes git's admin folder.
    git(repo.path, ["worktree", "add", "-q", "--detach", worktree]);
    await told(path.join(repo.path, ".git", "worktrees"));
    expect(await lists.paths([repo])).toEqual(new Set([repo.path, worktree]));
    expect(await lists.paths([repo])).toEqual(new Set([repo.path, worktree]));
    expect(listings()).toBe(2);

    // A worktree removed changes what lies below it.
    git(repo.path, ["worktree", "remove", worktree]);
    await told(path.join(repo.path, ".git", "worktrees", "wt1"));
    expect(await lists.paths([repo])).toEqual(new Set([repo.path]));
    expect(listings()).toBe(3);
    lists.stop();
  });

  it("list a repository that cannot be watched every time", async () => {
    f.bridge.watch_error = "no watches here";
    const lists = new WorktreeLists();
    await lists.paths([repo]);
    await lists.paths([repo]);
    expect(listings()).toBe(2);
  });
});
