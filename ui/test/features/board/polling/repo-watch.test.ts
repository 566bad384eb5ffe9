import * as fs from "node:fs";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { repo_signature, watch_repo_refs } from "../../../../src/features/board/polling/repo-watch";
import { use_fixture } from "../../../fixture";
import { make_repo, serve_git } from "../../../git-backend";
import { commit_file, GIT_STEPS, run_git } from "../support/git-world";

const f = use_fixture();

/** Changes the paths the watch follows and waits past its 200 ms quiet time. */
async function touch(paths: string[]): Promise<void> {
  for (const changed of paths) f.bridge.changed(changed);
  await new Promise((resolve) => setTimeout(resolve, 600));
}

async function repo(): Promise<string> {
  serve_git(f.bridge);
  return make_repo(path.join(f.home, "src", "api"));
}

describe("watch_repo_refs", GIT_STEPS, () => {
  it("calls back only when a watched ref, the checked-out branch or tracked changes move", async () => {
    const api = await repo();
    run_git(api, "branch", "feature/login");
    let calls = 0;
    const stop = await watch_repo_refs(api, ["main", "feature/login"], () => calls++);
    const watched = f.bridge.calls.find((call) => call.cmd === "plugin:fs|watch")!.args.paths as string[];
    const git_dir = path.join(api, ".git");
    expect(watched).toEqual([git_dir, path.join(git_dir, "refs", "heads"), path.join(git_dir, "refs", "heads", "feature")]);

    await touch([git_dir]);
    expect(calls).toBe(0);
    await commit_file(api, "a.txt", "a\n");
    await touch([path.join(git_dir, "refs", "heads")]);
    expect(calls).toBe(1);
    run_git(api, "branch", "-f", "feature/login", "main");
    await touch([path.join(git_dir, "refs", "heads", "feature")]);
    expect(calls).toBe(2);
    run_git(api, "switch", "-q", "feature/login");
    await touch([git_dir]);
    expect(calls).toBe(3);
    await stop();
  });

  it("covers packed-refs, and a pack that leaves the refs as they were calls nothing", async () => {
    const api = await repo();
    run_git(api, "pack-refs", "--all");
    let calls = 0;
    const stop = await watch_repo_refs(api, ["main"], () => calls++);
    const packed = path.join(api, ".git", "packed-refs");
    expect(f.bridge.calls.find((call) => call.cmd === "plugin:fs|watch")!.args.paths).toContain(packed);
    run_git(api, "pack-refs", "--all");
    await touch([packed]);
    expect(calls).toBe(0);
    await stop();
  });

  it("finds the real git directories of a linked worktree, whose .git is a file", async () => {
    const api = await repo();
    const linked = path.join(f.home, "src", "api-linked");
    run_git(api, "worktree", "add", "-q", "-b", "side", linked);
    expect(fs.statSync(path.join(linked, ".git")).isFile()).toBe(true);
    let calls = 0;
    const stop = await watch_repo_refs(linked, ["main"], () => calls++);
    const watched = f.bridge.calls.find((call) => call.cmd === "plugin:fs|watch")!.args.paths as string[];
    expect(watched).toEqual([path.join(api, ".git", "worktrees", "api-linked"), path.join(api, ".git"), path.join(api, ".git", "refs", "heads")]);
    await commit_file(api, "a.txt", "a\n");
    await touch([path.join(api, ".git", "refs", "heads")]);
    expect(calls).toBe(1);
    await stop();
  });

  it("gives no signature when git cannot read the repo", async () => {
    serve_git(f.bridge);
    expect(await repo_signature(path.join(f.home, "nowhere"), ["main"])).toBeUndefined();
  });
});
