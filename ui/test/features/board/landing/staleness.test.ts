import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it, vi } from "vitest";
import { request_staleness_refresh } from "../../../../src/features/board/landing/staleness";
import type { LiveTaskState } from "../../../../src/features/board/live/live-record";
import { card } from "../card-fixture";
import { card_now, card_on_disk, enter, set_project, use_board_world, worktree_of } from "../support/board-world";
import { approved_card, commit_file, GIT_STEPS, run_git, SETTLES } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const B = "b0000001";

describe("the staleness refresh", GIT_STEPS, () => {
  it.each<[string, (api: string) => Promise<void>, LiveTaskState, LiveTaskState]>([
    ["a base that moved 3 commits cleanly", async (api) => {
      for (const file of ["x", "y", "z"]) await commit_file(api, `${file}.txt`, "moved\n");
    }, { behind: 3, conflicts: false, dirty: "", blockedWhy: {} }, { waitingOn: undefined }],
    ["a base that moved 1 commit that conflicts: the card below waits for it", async (api) => {
      await commit_file(api, `${A}.txt`, "main's own line\n");
    }, { behind: 1, conflicts: true }, { waitingOn: "First" }],
    ["uncommitted work in the worktree", async () => {
      await fsp.writeFile(path.join(worktree_of(w, A), "loose.txt"), "x\n");
    }, { behind: 0, dirty: "?? loose.txt" }, { waitingOn: undefined }],
    ["a target checked out with changes in the person's checkout", async (api) => {
      await commit_file(api, "notes.txt", "one\n");
      await fsp.writeFile(path.join(api, "notes.txt"), "two\n");
    }, { blockedWhy: { api: "api is on main with uncommitted changes to tracked files:\nM notes.txt\nCommit or stash them before merging." } }, {}],
  ])("%s", async (_name, arrange, first, second) => {
    const api = w.project.repos[0].path;
    await enter(w, [card(A, { title: "First", ...(await approved_card(w, A, ["api"])) }), card(B, await approved_card(w, B, ["api"]))]);
    await arrange(api);

    await request_staleness_refresh(w.b);

    expect(w.b.live.record(w.project.id, A)).toMatchObject(first);
    const below = w.b.live.record(w.project.id, B);
    for (const [key, value] of Object.entries(second)) expect(below[key as keyof LiveTaskState]).toEqual(value);
    expect(w.b.merge_queue_running()).toBe(false);
  });

  it("starts the merge queue once the uncommitted work that held a card back is committed", async () => {
    await enter(w, [card(A, await approved_card(w, A, ["api"]))]);
    await fsp.writeFile(path.join(worktree_of(w, A), "loose.txt"), "x\n");
    await request_staleness_refresh(w.b);
    expect(w.b.live.record(w.project.id, A).dirty).toBe("?? loose.txt");

    run_git(worktree_of(w, A), "add", "loose.txt");
    run_git(worktree_of(w, A), "commit", "-q", "-m", "the rest");
    await request_staleness_refresh(w.b);

    await vi.waitFor(async () => expect((await card_on_disk(w, A))?.column).toBe("done"), SETTLES);
  });

  it("marks a landed card in a custom column that picked up commits", async () => {
    await set_project(w, { ...w.project, columns: [{ id: "qa", name: "QA", after: "approved" }] });
    const fields = await approved_card(w, A, ["api"]);
    run_git(w.project.repos[0].path, "merge", "-q", "--no-edit", `varnok/${A}-task`);
    await enter(w, [card(A, { ...fields, column: "qa", mergeStateByRepo: { api: "merged" } })]);
    await request_staleness_refresh(w.b);
    expect(w.b.live.record(w.project.id, A).ahead).toBe(false);

    await commit_file(worktree_of(w, A), "more.txt", "more\n");
    await request_staleness_refresh(w.b);
    expect(w.b.live.record(w.project.id, A).ahead).toBe(true);
  });
});

/** Git answered as before, each run first waiting for `hold` to let it through. */
function hold_git(hold: (run: { dir: string; args: string[] }) => Promise<void>): void {
  const git_run = w.f.bridge.commands.git_run;
  w.f.bridge.commands.git_run = async (run) => {
    await hold(run as { dir: string; args: string[] });
    return git_run(run);
  };
}

const git_runs = () => w.f.bridge.calls.filter((call) => call.cmd === "git_run").map((call) => call.args as { dir: string; args: string[] });
const drift_runs = () => w.f.bridge.calls.filter((call) => call.cmd === "git_run" && ["rev-list", "merge-tree"].includes(call.args.args[0])).length;

describe("refreshes after the first", GIT_STEPS, () => {
  it.each<[string, (api: string) => Promise<void>, LiveTaskState, LiveTaskState]>([
    ["a new commit on the base that conflicts", async (api) => {
      await commit_file(api, `${A}.txt`, "main's own line\n");
    }, { behind: 1, conflicts: false }, { behind: 2, conflicts: true }],
    ["the card branch taking in its base", async () => {
      run_git(worktree_of(w, A), "merge", "-q", "--no-edit", "main");
    }, { behind: 1, conflicts: false }, { behind: 0, conflicts: false }],
  ])("see %s", async (_name, move, first, second) => {
    const api = w.project.repos[0].path;
    await enter(w, [card(A, await approved_card(w, A, ["api"]))]);
    await commit_file(api, "x.txt", "first move\n");
    await request_staleness_refresh(w.b);
    expect(w.b.live.record(w.project.id, A)).toMatchObject(first);

    await move(api);
    await request_staleness_refresh(w.b);
    expect(w.b.live.record(w.project.id, A)).toMatchObject(second);
  });

  it("asks git nothing about the drift of branches that did not move, and again once the project is reopened", async () => {
    await enter(w, [card(A, await approved_card(w, A, ["api"]))]);
    await commit_file(w.project.repos[0].path, `${A}.txt`, "main's own line\n");
    await request_staleness_refresh(w.b);
    const asked = drift_runs();
    expect(asked).toBe(2);

    await request_staleness_refresh(w.b);
    expect(drift_runs()).toBe(asked);
    expect(w.b.live.record(w.project.id, A)).toMatchObject({ behind: 1, conflicts: true });

    await enter(w, [card_now(w, A)!]);
    await request_staleness_refresh(w.b);
    expect(drift_runs()).toBe(asked + 2);
  });

  it.each<[string, (api: string) => Promise<void>, boolean]>([
    ["nothing", async () => undefined, false],
    ["a new commit on the base", async (api) => void (await commit_file(api, "x.txt", "moved\n")), true],
    ["a commit on the card branch", async () => void (await commit_file(worktree_of(w, A), "more.txt", "more\n")), true],
    ["the person's checkout, which is on the target, gaining tracked changes", async (api) => {
      await fsp.writeFile(path.join(api, `${B}.txt`), "edited\n");
    }, true],
    ["the live state, read again from the machine as an opening does", async () => w.b.live.replace_live(w.project.id, {}), true],
    ["the card's target", async () => {
      run_git(w.project.repos[0].path, "branch", "release", "main");
      await w.b.patch_card_in(w.project.id, A, { targetByRepo: { api: "release" } });
    }, true],
  ])("checks the cards again only when something moved: %s", async (_name, move, checked) => {
    const api = w.project.repos[0].path;
    await commit_file(api, `${B}.txt`, "tracked\n");
    await enter(w, [card(A, await approved_card(w, A, ["api"]))]);
    await request_staleness_refresh(w.b);
    const before = git_runs().length;

    await move(api);
    await request_staleness_refresh(w.b);

    const runs = git_runs().slice(before);
    expect(runs.some((run) => run.dir === worktree_of(w, A))).toBe(checked);
    if (!checked) expect(runs.map((run) => run.args[0])).toEqual(["for-each-ref", "status"]);
  });

  it("asks a card held back by uncommitted work again when nothing moved, and merges it once the work is put away", async () => {
    await enter(w, [card(A, await approved_card(w, A, ["api"]))]);
    await fsp.writeFile(path.join(worktree_of(w, A), "loose.txt"), "x\n");
    await request_staleness_refresh(w.b);
    expect(w.b.live.record(w.project.id, A).dirty).toBe("?? loose.txt");

    await fsp.rm(path.join(worktree_of(w, A), "loose.txt"));
    await request_staleness_refresh(w.b);

    await vi.waitFor(async () => expect((await card_on_disk(w, A))?.column).toBe("done"), SETTLES);
  });

  it("writes each card's results to that card when a later card's checks finish first", async () => {
    const api = w.project.repos[0].path;
    const first = await approved_card(w, A, ["api"]);
    await commit_file(api, "x.txt", "moved\n");
    await enter(w, [card(A, { title: "First", ...first }), card(B, await approved_card(w, B, ["api"]))]);
    await fsp.writeFile(path.join(worktree_of(w, A), "loose.txt"), "x\n");
    const below_done = new Promise<void>((resolve) => {
      const stop = w.b.live.subscribe(() => {
        if (!w.b.live.record(w.project.id, B).blockedWhy) return;
        stop();
        resolve();
      });
    });
    hold_git(async (run) => {
      if (run.dir === worktree_of(w, A)) await below_done;
    });

    await request_staleness_refresh(w.b);

    expect(w.b.live.record(w.project.id, A)).toMatchObject({ behind: 1, dirty: "?? loose.txt" });
    expect(w.b.live.record(w.project.id, B)).toMatchObject({ behind: 0, dirty: "" });
  });

  it("writes nothing for a project left while its cards are being checked", async () => {
    await enter(w, [card(A, await approved_card(w, A, ["api"])), card(B, await approved_card(w, B, ["api"]))]);
    await fsp.writeFile(path.join(worktree_of(w, A), "loose.txt"), "x\n");
    const worktrees = [worktree_of(w, A), worktree_of(w, B)];
    let waiting = 0;
    let release = () => undefined as void;
    const released = new Promise<void>((resolve) => (release = resolve));
    hold_git(async (run) => {
      if (!worktrees.includes(run.dir)) return;
      waiting++;
      await released;
    });

    const refresh = request_staleness_refresh(w.b);
    await vi.waitFor(() => expect(waiting).toBe(2), SETTLES);
    w.b.leave();
    release();
    await refresh;

    for (const id of [A, B]) {
      const record = w.b.live.record(w.project.id, id);
      expect([record.behind, record.conflicts, record.dirty, record.blockedWhy, record.waitingOn]).toEqual([undefined, undefined, undefined, undefined, undefined]);
    }
    expect(w.b.queue_wanted).toBe(false);
  });
});
