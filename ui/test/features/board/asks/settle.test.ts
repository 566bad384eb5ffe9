import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it, vi } from "vitest";
import { settle_pending_ask } from "../../../../src/features/board/asks/settle";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";
import { append_log, card_on_disk, consumed, enter, give_session, read_logs_live, use_board_world, worktree_of } from "../support/board-world";
import { approved_card, GIT_STEPS, run_git, SETTLES } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const SESSION = "5e55a0a0-0000-4000-8000-000000000001";
const hook = (name: string) => ({ at: 1_900_000_000, hook: { hook_event_name: name, session_id: SESSION } });

describe("a commit ask settled by the agent's Stop", GIT_STEPS, () => {
  it.each<[string, Task["asked"], boolean, Partial<Task>, string[]]>([
    ["with everything committed, the merge goes on", "commit-merge", true, { column: "done" }, []],
    ["with everything committed, Done goes on", "commit-done", true, { column: "done" }, []],
    [
      "with work left uncommitted, the card stays and the changes are listed",
      "commit-merge",
      false,
      { column: "approved" },
      ["Still has uncommitted work after the agent's turn:\n?? half-done.txt\nOpen its terminal to see what it said."],
    ],
  ])("%s", async (_name, asked, commits, has, errors) => {
    const column = asked === "commit-done" ? "review" : "approved";
    await enter(w, [card(A, { ...(await approved_card(w, A, ["api"])), column, asked })]);
    give_session(w, A, { sub: "working", worktree: true, worktreesLeft: 1, committing: asked === "commit-done" ? "done" : "merge" });
    await fsp.writeFile(path.join(worktree_of(w, A), "half-done.txt"), "x\n");
    if (commits) {
      run_git(worktree_of(w, A), "add", "half-done.txt");
      run_git(worktree_of(w, A), "commit", "-q", "-m", "the rest");
    }

    await append_log(w, A, [hook("Stop")]);
    read_logs_live(w);
    await consumed(w, A, 1);

    await vi.waitFor(async () => expect(await card_on_disk(w, A)).toMatchObject(has), SETTLES);
    expect(await card_on_disk(w, A)).not.toHaveProperty("asked");
    expect(w.b.live.record(w.project.id, A).committing).toBeUndefined();
    expect(w.chrome.lines(A)).toEqual(errors);
  });
});

describe("settle_pending_ask at project open", GIT_STEPS, () => {
  it.each<[string, Partial<Task>, { session: boolean; stopped: boolean }, Partial<Task>, string[]]>([
    [
      "a commit ask on an Approved card whose session is gone is lost and points to Retry",
      { column: "approved", asked: "commit-merge" },
      { session: false, stopped: false },
      { column: "approved", mergeBlocked: "The commit the agent was asked for was interrupted, and its session is gone. Retry asks again." },
      [],
    ],
    [
      "a rebase ask elsewhere that was lost says to ask again",
      { column: "review", asked: "rebase" },
      { session: false, stopped: false },
      { column: "review" },
      ["The rebase the agent was asked for was interrupted, and its session is gone. Ask again to finish it."],
    ],
    ["an ask whose turn is still running waits", { column: "review", asked: "commit-done" }, { session: true, stopped: false }, { column: "review", asked: "commit-done" }, []],
    ["an ask whose turn ended while nobody watched settles", { column: "review", asked: "commit-done" }, { session: false, stopped: true }, { column: "done" }, []],
  ])("%s", async (_name, fields, machine, has, errors) => {
    await enter(w, [card(A, { ...(await approved_card(w, A, ["api"])), ...fields })]);
    await append_log(w, A, [hook("UserPromptSubmit"), ...(machine.stopped ? [hook("Stop")] : [])]);
    if (machine.session) give_session(w, A, { sub: "working" });

    await settle_pending_ask(w.b, w.project, A);

    const after = (await card_on_disk(w, A))!;
    expect(after).toMatchObject(has);
    if (!("asked" in has)) expect(after).not.toHaveProperty("asked");
    expect(w.chrome.lines(A)).toEqual(errors);
  });
});
