import { describe, expect, it } from "vitest";
import { push_card } from "../../../../src/features/board/landing/push";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";
import { card_on_disk, enter, use_board_world } from "../support/board-world";
import { add_origin, approved_card, commit_on_origin, first_parent_subjects, GIT_STEPS, protect, run_git } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const REFUSED = "Merged, but pushing main failed. The merge is on the branch; only the remote is behind:\nold text";

interface PushCase {
  /** The branch the person's checkout is on. */
  checkout: string;
  protect?: boolean;
  toast: string;
  left?: RegExp;
}

const CASES: [string, PushCase][] = [
  ["a push the remote refused for moving on merges origin in and pushes, in the person's checkout", { checkout: "main", toast: "Merged the remote in and pushed." }],
  ["... and in the merge worktree when the checkout is elsewhere", { checkout: "other", toast: "Merged the remote in and pushed." }],
  ["a protected branch stays refused with git's new text", { checkout: "main", protect: true, toast: "Still refused. git's message is on the card.", left: /main is a protected branch/ }],
];

describe("push_card", GIT_STEPS, () => {
  it.each(CASES)("%s", async (_name, c) => {
    const api = w.project.repos[0];
    const bare = await add_origin(w, api);
    const fields: Partial<Task> = await approved_card(w, A, ["api"]);
    run_git(api.path, "merge", "-q", "--no-edit", `varnok/${A}-task`);
    await commit_on_origin(w, bare, "main", "theirs.txt", "theirs\n");
    if (c.protect) await protect(bare);
    if (c.checkout !== "main") run_git(api.path, "switch", "-q", "-c", c.checkout);
    await enter(w, [card(A, { ...fields, column: "done", started: undefined, mergeStateByRepo: { api: "merged" }, pushFailedByRepo: { api: REFUSED } })]);

    await push_card(w.b, (await card_on_disk(w, A))!);

    expect(w.chrome.toasts).toEqual([{ action: "Push", reply: c.toast }]);
    expect(w.chrome.errors).toEqual([]);
    expect(w.b.live.record(w.project.id, A).pushing).toBeUndefined();
    const after = (await card_on_disk(w, A))!;
    if (c.left) {
      expect(after.pushFailedByRepo?.api).toMatch(c.left);
      expect(after.pushFailedByRepo?.api).not.toBe(REFUSED);
    } else {
      expect(after.pushFailedByRepo).toEqual({});
      expect(first_parent_subjects(bare, "main")[0]).toBe("Merge remote-tracking branch 'origin/main'");
      expect(run_git(bare, "rev-parse", "main")).toBe(run_git(api.path, "rev-parse", "main"));
    }
  });

  it("refuses while the merge queue runs and pushes nothing", async () => {
    await enter(w, [card(A, { column: "done", pushFailedByRepo: { api: REFUSED } })]);
    w.b.set_merge_queue_running(true);
    await push_card(w.b, (await card_on_disk(w, A))!);
    expect(w.chrome.lines(A)).toEqual(["The merge queue is already running."]);
    expect(w.f.bridge.calls.filter((call) => call.cmd === "git_run")).toEqual([]);
  });
});
