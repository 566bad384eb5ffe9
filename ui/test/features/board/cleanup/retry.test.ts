import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { retry_card } from "../../../../src/features/board/cleanup/retry";
import { card } from "../card-fixture";
import { card_on_disk, enter, use_board_world, worktree_of } from "../support/board-world";
import { approved_card, GIT_STEPS, run_git } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";

describe("retry_card", GIT_STEPS, () => {
  it("cleans up a Done card once its uncommitted work is committed", async () => {
    await enter(w, [card(A, { ...(await approved_card(w, A, ["api"])), column: "done", doneBlocked: "api still has uncommitted work" })]);
    w.b.live.set_live(w.project.id, A, { worktree: true, worktreesLeft: 1 });
    await fsp.writeFile(path.join(worktree_of(w, A), "loose.txt"), "x\n");

    await retry_card(w.b, (await card_on_disk(w, A))!);
    expect(w.chrome.lines(A)).toEqual([expect.stringMatching(/^Could not retry: api still has uncommitted work, so its worktree was kept:\n\?\? loose\.txt\n/)]);
    expect(fs.existsSync(worktree_of(w, A))).toBe(true);

    run_git(worktree_of(w, A), "add", "loose.txt");
    run_git(worktree_of(w, A), "commit", "-q", "-m", "the rest");
    await retry_card(w.b, (await card_on_disk(w, A))!);

    expect(w.chrome.lines(A)).toEqual([]);
    const after = (await card_on_disk(w, A))!;
    expect(after).not.toHaveProperty("doneBlocked");
    expect(after).not.toHaveProperty("started");
    expect(fs.existsSync(worktree_of(w, A))).toBe(false);
  });

  it("runs the merge queue again for an Approved card, and refuses while it runs", async () => {
    await enter(w, [card(A, { ...(await approved_card(w, A, ["api"])), mergeBlocked: "Conflicts with main. Rebase onto main to continue." })]);
    w.b.set_merge_queue_running(true);
    await retry_card(w.b, (await card_on_disk(w, A))!);
    expect(w.chrome.errors).toEqual([{ text: "The merge queue is already running." }]);

    w.b.set_merge_queue_running(false);
    await retry_card(w.b, (await card_on_disk(w, A))!);
    const after = (await card_on_disk(w, A))!;
    expect(after.column).toBe("done");
    expect(after).not.toHaveProperty("mergeBlocked");
  });
});
