import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { project_repo_worktree_dir } from "../src/store/paths";
import type { Repo } from "../src/store/projects";
import { refresh_project_worktrees } from "../src/store/worktrees";
import { use_fixture, write_text } from "./fixture";
import { git, make_repo, serve_git } from "./git-backend";

const f = use_fixture();
let repo: Repo;
const where = (name: string) => project_repo_worktree_dir(f.store.root, { project: "p1", repo: name });
const head = (dir: string) => git(dir, ["rev-parse", "HEAD"]).stdout.trim();

beforeEach(async () => {
  serve_git(f.bridge);
  repo = { name: "api", path: await make_repo(path.join(f.home, "api")), defaultBranch: "main" };
});

describe("refresh_project_worktrees", () => {
  it("makes a missing worktree when forced, over whatever lies at its path, and leaves it alone otherwise", async () => {
    const dir = await where("api");
    await write_text(path.join(dir, "leftover.txt"), "x");
    await refresh_project_worktrees([repo], where, false);
    expect(await fsp.readdir(dir)).toEqual(["leftover.txt"]);
    await refresh_project_worktrees([repo], where, true);
    expect(head(dir)).toBe(head(repo.path));
    expect(git(dir, ["symbolic-ref", "-q", "HEAD"]).code).not.toBe(0);
  });

  it("checks a worktree that moved back out at the default branch and reports the move", async () => {
    await refresh_project_worktrees([repo], where, true);
    const dir = await where("api");
    git(repo.path, ["commit", "-q", "--allow-empty", "-m", "second"]);
    const moved: string[] = [];
    await refresh_project_worktrees([repo], where, true, (name) => void moved.push(name));
    expect(moved).toEqual(["api"]);
    expect(head(dir)).toBe(head(repo.path));
    await refresh_project_worktrees([repo], where, true, (name) => void moved.push(name));
    expect(moved).toEqual(["api"]);
  });

  it("skips a worktree whose index is locked unless forced", async () => {
    await refresh_project_worktrees([repo], where, true);
    const dir = await where("api");
    git(repo.path, ["commit", "-q", "--allow-empty", "-m", "second"]);
    const git_dir = git(dir, ["rev-parse", "--absolute-git-dir"]).stdout.trim();
    await write_text(path.join(git_dir, "index.lock"), "");
    const moved: string[] = [];
    await refresh_project_worktrees([repo], where, false, (name) => void moved.push(name));
    expect(moved).toEqual([]);
    await expect(refresh_project_worktrees([repo], where, true)).rejects.toThrow(/^git -C .* checkout --detach main exited 128\n/);
  });
});
