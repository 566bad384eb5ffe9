import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { delete_card, reset_card } from "../../../../src/features/board/cleanup/clean-card";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";
import { board_on_disk, card_on_disk, enter, give_session, log_of, PROJECT, use_board_world, worktree_of, type BoardWorld } from "../support/board-world";
import { approved_card, GIT_STEPS, has_ref, run_git } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const BRANCH = `varnok/${A}-task`;

/** The card's files under the project: its log, hook file, review folder and work folder. */
function card_files(world: BoardWorld, id: string): string[] {
  const project = path.join(world.f.root, "projects", PROJECT);
  return [log_of(world, id), path.join(project, "hooks", `${id}.json`), path.join(project, "reviews", id), path.join(project, "work", id)];
}

async function write_card_files(world: BoardWorld, id: string): Promise<void> {
  const [log, hooks, reviews] = card_files(world, id);
  for (const file of [log, hooks, path.join(reviews, "review-1.md")]) {
    await fsp.mkdir(path.dirname(file), { recursive: true });
    await fsp.writeFile(file, "x\n");
  }
}

const FILED: Partial<Task> = {
  title: "Fix the login",
  body: "Please.",
  agent: "codex",
  model: "gpt-5",
  ticket: "K-1",
  mergeOrder: ["api"],
  targetByRepo: { api: "release" },
  startsAfter: ["b0000001"],
};

describe("delete and reset", GIT_STEPS, () => {
  it("deleting a started card leaves nothing of it behind: session, windows, worktree, branch and files", async () => {
    await enter(w, [card(A, await approved_card(w, A, ["api"])), card("b0000001", { column: "ready", startsAfter: [A] })]);
    give_session(w, A, { sub: "idle", worktree: true, worktreesLeft: 1 });
    w.host.windows = new Set([`build-${A}`]);
    await write_card_files(w, A);

    await delete_card(w.b, (await card_on_disk(w, A))!);

    expect(w.chrome.errors).toEqual([]);
    const board = await board_on_disk(w);
    expect(board.tasks.map((one) => one.id)).toEqual(["b0000001"]);
    expect(board.tasks[0]).not.toHaveProperty("startsAfter");
    expect(w.host.starts.map((start) => start.task)).toEqual(["b0000001"]);
    expect(w.host.killed).toContain(A);
    expect(w.host.killed_windows).toEqual([`build-${A}`]);
    expect(has_ref(w.project.repos[0].path, `refs/heads/${BRANCH}`)).toBe(false);
    for (const file of card_files(w, A)) expect(fs.existsSync(file)).toBe(false);
  });

  it("deleting a card that never ran removes it and its files and touches no repo", async () => {
    await enter(w, [card(A)], { selected: A });
    await write_card_files(w, A);
    await delete_card(w.b, (await card_on_disk(w, A))!);
    expect(await board_on_disk(w)).toEqual({ version: 2, tasks: [] });
    expect(w.f.bridge.calls.filter((call) => call.cmd === "git_run")).toEqual([]);
    for (const file of card_files(w, A)) expect(fs.existsSync(file)).toBe(false);
  });

  it("resetting an Approved card puts it at the top of Backlog as it was filed, with nothing that ran left", async () => {
    const ran = await approved_card(w, A, ["api"], { ...FILED, port: 14200, claudeSessionId: "s", mergeStateByRepo: { api: "blocked" }, mergeBlocked: "x", reviewedCommitByRepo: { api: "a".repeat(40) }, draft: [], usage: { input: 1, output: 1, cacheRead: 0, cacheWrite: 0 } });
    await enter(w, [card("c0000001", { column: "backlog" }), card(A, ran), card("b0000001", { column: "done" })]);
    w.b.live.set_live(PROJECT, A, { worktree: true, worktreesLeft: 1 });
    await write_card_files(w, A);

    await reset_card(w.b, (await card_on_disk(w, A))!);

    const board = await board_on_disk(w);
    expect(board.tasks.map((one) => one.id)).toEqual([A, "c0000001", "b0000001"]);
    const { columnSince, lastActedAt, ...fresh } = board.tasks[0];
    expect(fresh).toEqual({ id: A, column: "backlog", createdAt: "2026-01-01T00:00:00.000Z", repos: ["api"], baseByRepo: { api: "main" }, lastActor: "you", ...FILED });
    expect(columnSince).toBe(lastActedAt);
    expect(fs.existsSync(worktree_of(w, A))).toBe(false);
    expect(has_ref(w.project.repos[0].path, `refs/heads/${BRANCH}`)).toBe(false);
    for (const file of card_files(w, A)) expect(fs.existsSync(file)).toBe(false);
  });

  it("keeps a card whose branch git will not delete, with git's reason and what to do", async () => {
    await enter(w, [card(A, await approved_card(w, A, ["api"]))]);
    w.b.live.set_live(PROJECT, A, { worktree: true, worktreesLeft: 1 });
    run_git(w.project.repos[0].path, "worktree", "add", "-q", path.join(w.f.home, "elsewhere"), "--detach");
    run_git(path.join(w.f.home, "elsewhere"), "switch", "-q", "--ignore-other-worktrees", BRANCH);
    await write_card_files(w, A);

    await delete_card(w.b, (await card_on_disk(w, A))!);

    expect(w.chrome.lines(A)).toEqual([
      `Still has ${BRANCH} in api: Cannot delete branch '${BRANCH}' checked out at '${path.join(w.f.home, "elsewhere")}'. Clear what git names there, then delete the card again.`,
    ]);
    const kept = (await card_on_disk(w, A))!;
    expect(kept).not.toHaveProperty("started");
    expect(fs.existsSync(log_of(w, A))).toBe(true);
  });

  it("removes nothing of a card whose id is not a card id", async () => {
    const odd = "A0000001";
    await enter(w, [card(odd, { started: true, ranAt: "2026-01-02T00:00:00Z" })]);
    await write_card_files(w, odd);
    await delete_card(w.b, (await card_on_disk(w, odd))!);
    expect(w.chrome.lines(odd)).toEqual([`Could not delete the card: ${odd} is not a card id, so nothing of the card was removed.`]);
    expect(w.host.killed).toEqual([]);
    for (const file of card_files(w, odd).slice(0, 3)) expect(fs.existsSync(file)).toBe(true);
    expect((await board_on_disk(w)).tasks).toHaveLength(1);
  });
});
