import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { stop_card } from "../../../../src/features/board/moves/done";
import { move_card } from "../../../../src/features/board/moves/move-card";
import type { Task } from "../../../../src/store/board-types";
import { git } from "../../../git-backend";
import { card } from "../card-fixture";
import { card_on_disk, enter, give_session, repo_in, set_project, started_fields, use_board_world, worktree_of } from "../support/board-world";

const w = use_board_world();
const ID = "da000001";

interface DoneCase {
  /** Files left uncommitted in the card's worktree of "api". */
  dirty?: string[];
  /** The board's live state counts every worktree (else only some are there). */
  all_worktrees: boolean;
  fields?: Partial<Task>;
  column: string;
  worktree_kept: boolean;
  error?: string | RegExp;
  refusal?: string;
  has?: Partial<Task>;
  lacks?: (keyof Task & string)[];
}

const CASES: [string, DoneCase][] = [
  ["a clean card reaches Done, loses its worktree and keeps its branch and first start",
    { all_worktrees: true, column: "done", worktree_kept: false, has: { ranAt: "2026-01-02T00:00:00.000Z", lastActor: "you" }, lacks: ["started", "doneBlocked"] }],
  ["uncommitted work is refused before anything is written",
    { dirty: ["notes.txt"], all_worktrees: true, column: "review", worktree_kept: true, refusal: "?? notes.txt", has: { doneRefused: "1 file uncommitted. Done removes the worktree.", started: true } }],
  ["with only some worktrees present the check is skipped and the clean-up keeps the dirty one",
    { dirty: ["a.txt", "b.txt"], all_worktrees: false, column: "done", worktree_kept: true,
      error: /^Could not move to Done: api still has uncommitted work, so its worktree was kept:\n\?\? a\.txt\n\?\? b\.txt\nCommit it or discard it in .*, then retry the cleanup\.$/,
      has: { started: true, doneBlocked: expect.stringMatching(/^api still has uncommitted work, so its worktree was kept:/) } }],
  ["a card merged in one of its repos only is refused with the partial-merge sentence",
    { all_worktrees: true, fields: { repos: ["api", "web"], baseByRepo: { api: "main", web: "main" }, mergeStateByRepo: { api: "merged" } }, column: "review", worktree_kept: true,
      error: "Could not move to Done: Landed in api but not web. Finish the merge before Done.", lacks: ["doneBlocked"] }],
];

describe("a move to Done", () => {
  it.each(CASES)("%s", async (_name, c) => {
    await set_project(w, { ...w.project, repos: [...w.project.repos, await repo_in(w.f, "web")] });
    const repos = c.fields?.repos ?? ["api"];
    await enter(w, [card(ID, { column: "review", ...(await started_fields(w, ID, repos)), ...c.fields })]);
    give_session(w, ID, { sub: "idle", worktree: c.all_worktrees, worktreesLeft: c.all_worktrees ? repos.length : 1 });
    w.host.windows = new Set([`build-${ID}`, "build-da000002", "varnok-actions"]);
    for (const file of c.dirty ?? []) await fsp.writeFile(path.join(worktree_of(w, ID), file), "x\n");

    await move_card(w.b, ID, "done");

    const after = (await card_on_disk(w, ID))!;
    expect(after.column).toBe(c.column);
    expect(fs.existsSync(worktree_of(w, ID))).toBe(c.worktree_kept);
    expect(w.chrome.lines(ID)).toEqual(c.error === undefined ? [] : [expect.stringMatching(c.error)]);
    expect(w.chrome.refusal).toEqual(c.refusal === undefined ? undefined : { id: ID, changes: c.refusal });
    expect(after).toMatchObject(c.has ?? {});
    for (const key of c.lacks ?? []) expect(after).not.toHaveProperty(key);
    if (c.column === "done" && !c.worktree_kept) {
      expect(git(w.project.repos[0].path, ["rev-parse", "--verify", "--quiet", `refs/heads/${after.branch}`]).code).toBe(0);
      expect(w.host.killed_windows).toEqual([`build-${ID}`]);
      expect(w.b.live.record(w.project.id, ID)).toMatchObject({ session: false, worktree: false, worktreesLeft: 0 });
    }
  });

  it("closes an open refusal on the next move, whichever card it named", async () => {
    await enter(w, [card(ID, { column: "review", ...(await started_fields(w, ID)) }), card("da000002", { column: "backlog" })]);
    give_session(w, ID, { sub: "idle", worktree: true, worktreesLeft: 1 });
    await fsp.writeFile(path.join(worktree_of(w, ID), "x.txt"), "x\n");
    await move_card(w.b, ID, "done");
    expect(w.chrome.refusal?.id).toBe(ID);
    await move_card(w.b, "da000002", "ready", "you", null);
    expect(w.chrome.refusal).toBeUndefined();
  });
});

describe("stop_card", () => {
  it("ends the session, marks the card stopped where it stands, and lets the queue use the slot", async () => {
    w.b.set_cap(1);
    await enter(w, [card(ID, { column: "review", ...(await started_fields(w, ID)) }), card("da000002", { column: "ready" })]);
    give_session(w, ID, { sub: "idle" });
    const stopped = (await card_on_disk(w, ID))!;

    await stop_card(w.b, w.project, stopped);

    expect(await card_on_disk(w, ID)).toMatchObject({ column: "review", stopped: true });
    expect(w.host.killed).toContain(ID);
    expect(w.host.starts.map((start) => start.task)).toEqual(["da000002"]);
    expect(w.chrome.errors).toEqual([]);
  });
});
