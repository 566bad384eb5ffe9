import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it, vi } from "vitest";
import { rebase_request } from "../../../../src/features/board/asks/ask-texts";
import { rebase_card } from "../../../../src/features/board/asks/rebase";
import type { Repo } from "../../../../src/store/projects";
import { card } from "../card-fixture";
import { append_log, card_on_disk, consumed, enter, give_session, read_logs_live, repo_in, set_project, use_board_world, worktree_of, type BoardWorld } from "../support/board-world";
import { git } from "../../../git-backend";
import { approved_card, commit_file, GIT_STEPS, run_git, SETTLES } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const BRANCH = `varnok/${A}-task`;
const STOP = { at: 1_900_000_000, hook: { hook_event_name: "Stop", session_id: "5e55a0a0-0000-4000-8000-000000000001" } };

async function two_repos(world: BoardWorld): Promise<{ api: Repo; web: Repo }> {
  const web = await repo_in(world.f, "web");
  await set_project(world, { ...world.project, repos: [...world.project.repos, web] });
  return { api: world.project.repos[0], web };
}

/** Whether the card branch holds the repo's main. */
const on_main = (repo: Repo) => git(repo.path, ["merge-base", "--is-ancestor", "main", BRANCH]).code === 0;
const mid_rebase = (dir: string) => fs.existsSync(run_git(dir, "rev-parse", "--path-format=absolute", "--git-path", "rebase-merge"));

describe("rebase_card", GIT_STEPS, () => {
  it("says each repo is up to date, and sends an Approved card through the merge queue again", async () => {
    await two_repos(w);
    await enter(w, [card(A, await approved_card(w, A, ["api", "web"]))]);
    await rebase_card(w.b, (await card_on_disk(w, A))!);
    expect(w.chrome.toasts).toEqual([{ action: "Rebase", reply: "api: Already up to date with main. web: Already up to date with main." }]);
    expect(await card_on_disk(w, A)).toMatchObject({ column: "done", lastActor: "you" });
    expect(w.b.snapshot().settle_stamp).toBe(1);
  });

  it("rebases the first repo, asks the agent about the conflicting second, and merges once its turn resolved it", async () => {
    const { api, web } = await two_repos(w);
    await enter(w, [card(A, await approved_card(w, A, ["api", "web"]))]);
    await commit_file(api.path, "other.txt", "moved\n");
    await commit_file(web.path, `${A}.txt`, "main's own line\n");
    give_session(w, A, { sub: "idle", worktree: true, worktreesLeft: 2 });

    await rebase_card(w.b, (await card_on_disk(w, A))!);

    expect(on_main(api)).toBe(true);
    expect(on_main(web)).toBe(false);
    expect(mid_rebase(worktree_of(w, A, "web"))).toBe(false);
    expect(await card_on_disk(w, A)).toMatchObject({ column: "approved", asked: "rebase" });
    expect(w.b.live.record(w.project.id, A).rebasing).toBe(true);
    expect(w.host.sent).toHaveLength(1);
    // The agent's own repository knows main only as it stood at the start: the request names main's commit now.
    const onto = `${run_git(web.path, "rev-parse", "main")} (main in web as it is now)`;
    expect(w.host.sent[0].text).toMatch(/^This branch no longer rebases cleanly onto [0-9a-f]{40} \(main in web as it is now\):\n\n.*CONFLICT/s);
    const report = w.host.sent[0].text.split("\n\n")[1];
    expect(w.host.sent[0].text).toBe(rebase_request(onto, report));
    expect(report.split("\n").length).toBeLessThanOrEqual(6);

    // The agent resolves it by taking main's line over its own.
    const worktree = worktree_of(w, A, "web");
    git_rebase_keeping_main(worktree);
    await append_log(w, A, [STOP]);
    read_logs_live(w);
    await consumed(w, A, 1);

    await vi.waitFor(async () => expect((await card_on_disk(w, A))?.column).toBe("done"), SETTLES);
    expect(w.b.live.record(w.project.id, A).rebasing).toBe(false);
    expect(w.chrome.errors).toEqual([]);
  });

  it("after a turn that left the conflict, says so and merges nothing", async () => {
    const { web } = await two_repos(w);
    await enter(w, [card(A, await approved_card(w, A, ["api", "web"]))]);
    await commit_file(web.path, `${A}.txt`, "main's own line\n");
    give_session(w, A, { sub: "idle", worktree: true, worktreesLeft: 2 });
    await rebase_card(w.b, (await card_on_disk(w, A))!);

    await append_log(w, A, [STOP]);
    read_logs_live(w);
    await consumed(w, A, 1);

    await vi.waitFor(() => expect(w.chrome.lines(A)).toEqual(["Still conflicts. Open its terminal to see what the agent said."]), SETTLES);
    const after = (await card_on_disk(w, A))!;
    expect(after.column).toBe("approved");
    expect(after).not.toHaveProperty("asked");
  });

  it("stops at a worktree with uncommitted or untracked files and rebases nothing there", async () => {
    const api = w.project.repos[0];
    await enter(w, [card(A, { ...(await approved_card(w, A, ["api"])), column: "review" })]);
    await commit_file(api.path, "other.txt", "moved\n");
    await fsp.writeFile(path.join(worktree_of(w, A), "scratch.txt"), "x\n");
    await rebase_card(w.b, (await card_on_disk(w, A))!);
    expect(w.chrome.lines(A)).toEqual(["api: Uncommitted work in the way:\n?? scratch.txt"]);
    expect(on_main(api)).toBe(false);
  });
});

/** Rebases the worktree onto main as the agent would, settling each conflict on main's side. */
function git_rebase_keeping_main(worktree: string): void {
  const started = run_git_tolerant(worktree, "rebase", "main");
  if (started) return;
  run_git(worktree, "checkout", "--ours", "--", `${A}.txt`);
  run_git(worktree, "add", `${A}.txt`);
  run_git(worktree, "-c", "core.editor=true", "rebase", "--continue");
}

function run_git_tolerant(dir: string, ...args: string[]): boolean {
  try {
    run_git(dir, ...args);
    return true;
  } catch {
    return false;
  }
}
