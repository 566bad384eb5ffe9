import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { git_ok, git_raw, git_text, git_text_tolerant, list_worktrees, to_forward_path, to_native_path, worktree_paths } from "../src/store/git";
import { git, make_repo, serve_git } from "./git-backend";
import { use_fixture } from "./fixture";

const f = use_fixture();

describe("git layer", () => {
  it("answers git's trimmed output, or fails with the command line and git's message", async () => {
    serve_git(f.bridge);
    const repo = await make_repo(path.join(f.home, "repo"));
    expect(await git_text(repo, ["rev-parse", "--abbrev-ref", "HEAD"])).toBe("main");
    const error = await git_text(f.home, ["rev-parse", "HEAD"]).catch((e: Error) => e.message);
    expect(error.split("\n")[0]).toBe(`git -C ${f.home} rev-parse HEAD exited 128`);
    expect(error.split("\n")[1]).toMatch(/^fatal: not a git repository/);
    expect(await git_ok(f.home, ["status"])).toBe(false);
    expect((await git_raw(f.home, ["status"])).code).toBe(128);
  });

  it("tolerates only the failures its test accepts", async () => {
    f.bridge.commands.git_run = () => ({ code: 128, stdout: "", stderr: "fatal: Unable to create '/r/.git/index.lock': File exists.\n" });
    const lock = (stderr: string) => stderr.includes("index.lock': File exists");
    expect(await git_text_tolerant("/r", ["checkout", "--detach", "main"], lock)).toBe(null);
    await expect(git_text_tolerant("/r", ["checkout", "main"], () => false)).rejects.toThrow("git -C /r checkout main exited 128\nfatal:");
  });

  it("fails only when the backend refuses the command", async () => {
    f.bridge.commands.git_run = () => {
      throw new Error("git: not allowed: push --force");
    };
    await expect(git_raw("/r", ["push", "--force"])).rejects.toThrow("git: not allowed: push --force");
    await expect(list_worktrees("/r")).rejects.toThrow("not allowed");
  });

  it("lists worktrees with their branch refs, detached ones with none, and which are locked", async () => {
    serve_git(f.bridge);
    const repo = await make_repo(path.join(f.home, "repo"));
    git(repo, ["worktree", "add", "-q", "-b", "x", path.join(f.home, "a-x")]);
    git(repo, ["worktree", "add", "-q", "--detach", path.join(f.home, "b-d")]);
    git(repo, ["worktree", "lock", "--reason", "on a stick", path.join(f.home, "b-d")]);
    expect(await list_worktrees(repo)).toEqual([
      { path: repo, branch: "refs/heads/main", locked: false },
      { path: path.join(f.home, "a-x"), branch: "refs/heads/x", locked: false },
      { path: path.join(f.home, "b-d"), branch: null, locked: true },
    ]);
    expect(await list_worktrees(f.home)).toEqual([]);
    const all = await worktree_paths([{ name: "r", path: repo, defaultBranch: "main" }]);
    expect(all.has(path.join(f.home, "b-d"))).toBe(true);
  });

  it("turns drive paths native, and leaves other paths alone", async () => {
    f.bridge.commands.git_run = () => ({ code: 0, stdout: "worktree C:/w/p\nHEAD abc\nbranch refs/heads/main\n\n", stderr: "" });
    expect(await list_worktrees("C:\\w\\p")).toEqual([{ path: "C:\\w\\p", branch: "refs/heads/main", locked: false }]);
    expect(to_native_path("/home/u/p")).toBe("/home/u/p");
    expect(to_forward_path("D:\\a\\b")).toBe("D:/a/b");
    expect(to_forward_path("\\\\server\\share")).toBe("\\\\server\\share");
  });
});
