import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { COMMIT_REQUEST } from "../../../../src/features/board/asks/ask-texts";
import { move_card } from "../../../../src/features/board/moves/move-card";
import type { Task } from "../../../../src/store/board-types";
import type { Repo } from "../../../../src/store/projects";
import { card } from "../card-fixture";
import { card_on_disk, enter, give_session, repo_in, set_project, use_board_world, worktree_of, type BoardWorld } from "../support/board-world";
import { git, worktree_tree } from "../../../git-backend";
import { add_origin, approved_card, commit_file, commit_on_origin, first_parent_subjects, GIT_STEPS, has_ref, run_git } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const B = "b0000001";

async function two_repos(world: BoardWorld): Promise<{ api: Repo; web: Repo }> {
  const web = await repo_in(world.f, "web");
  await set_project(world, { ...world.project, repos: [...world.project.repos, web] });
  return { api: world.project.repos[0], web };
}

/** The card commits merged, in order, as "<repo>: <commit>". */
function merges_made(world: BoardWorld): string[] {
  return world.f.bridge.calls
    .filter((call) => call.cmd === "git_run" && call.args.args[0] === "merge" && call.args.args[1] === "--no-edit")
    .map((call) => `${path.basename(call.args.dir)}: ${call.args.args.at(-1)}`);
}

/** The tip of the card's branch in the repo, as "<repo>: <commit>". */
function tip_of(id: string, repo: Repo): string {
  return `${repo.name}: ${run_git(repo.path, "rev-parse", `varnok/${id}-task`)}`;
}

describe("the merge queue", GIT_STEPS, () => {
  it("lands the Approved cards in board order, each repo in the card's merge order, pushes and moves them to Done", async () => {
    const { api, web } = await two_repos(w);
    const api_origin = await add_origin(w, api);
    const web_origin = await add_origin(w, web);
    const first = card(A, { title: "First", ...(await approved_card(w, A, ["api", "web"], { mergeOrder: ["web", "api"] })) });
    const second = card(B, { title: "Second", ...(await approved_card(w, B, ["api", "web"])) });
    await enter(w, [first, second]);
    w.b.live.set_live(w.project.id, A, { worktree: true, worktreesLeft: 2 });
    w.b.live.set_live(w.project.id, B, { worktree: true, worktreesLeft: 2 });

    await w.b.run_merge_queue();

    expect(w.chrome.errors).toEqual([]);
    expect(merges_made(w)).toEqual([tip_of(A, web), tip_of(A, api), tip_of(B, api), tip_of(B, web)]);
    for (const id of [A, B]) {
      const after = (await card_on_disk(w, id))!;
      expect(after).toMatchObject({ column: "done", mergeStateByRepo: { api: "merged", web: "merged" }, lastActor: "you" });
      expect(after).not.toHaveProperty("pushFailedByRepo");
      expect(after).not.toHaveProperty("mergeBlocked");
      expect(fs.existsSync(worktree_of(w, id, "api"))).toBe(false);
    }
    for (const origin of [api_origin, web_origin]) {
      expect(first_parent_subjects(origin, "main")).toEqual([`Merge branch 'varnok/${B}-task'`, `work of ${A}`, "first"]);
    }
    const landed = (await card_on_disk(w, B))!.landedByRepo!.api;
    expect(landed).toEqual({ before: run_git(api.path, "rev-parse", "main^1"), after: run_git(api.path, "rev-parse", "main") });
    expect(w.b.merge_queue_running()).toBe(false);
  });

  it("asks a card with uncommitted work to commit, passes it over and lands the next card in the same run", async () => {
    const first = card(A, await approved_card(w, A, ["api"]));
    const second = card(B, await approved_card(w, B, ["api"]));
    await enter(w, [first, second]);
    give_session(w, A, { sub: "idle", worktree: true, worktreesLeft: 1 });
    await fsp.writeFile(path.join(worktree_of(w, A), "half-done.txt"), "x\n");

    await w.b.run_merge_queue();

    expect(await card_on_disk(w, A)).toMatchObject({ column: "approved", asked: "commit-merge", mergeBlocked: "Has uncommitted work. The agent was asked to commit it." });
    expect(w.host.sent).toEqual([{ task: A, text: COMMIT_REQUEST }]);
    expect(w.b.live.record(w.project.id, A).committing).toBe("merge");
    expect(await card_on_disk(w, B)).toMatchObject({ column: "done", mergeStateByRepo: { api: "merged" } });
  });

  it("counts a card branch merged by hand as landed, and a deleted card branch as merged, without merging again", async () => {
    const by_hand = card(A, await approved_card(w, A, ["api"]));
    const deleted = card(B, await approved_card(w, B, ["api"]));
    const api = w.project.repos[0].path;
    run_git(api, "merge", "-q", "--no-ff", "--no-edit", `varnok/${A}-task`);
    run_git(api, "worktree", "remove", "--force", worktree_of(w, B));
    run_git(api, "branch", "-D", `varnok/${B}-task`);
    await enter(w, [by_hand, deleted]);

    await w.b.run_merge_queue();

    expect(merges_made(w)).toEqual([]);
    const landed = (await card_on_disk(w, A))!;
    expect(landed).toMatchObject({ column: "done", landedByRepo: { api: { before: run_git(api, "rev-parse", "main^1"), after: run_git(api, "rev-parse", "main") } } });
    expect(await card_on_disk(w, B)).toMatchObject({ column: "done", mergeStateByRepo: { api: "merged" } });
  });

  it("sends a landed card to the first custom column after Approved", async () => {
    await set_project(w, { ...w.project, columns: [{ id: "qa", name: "QA", after: "approved" }] });
    await enter(w, [card(A, await approved_card(w, A, ["api"]))]);
    await w.b.run_merge_queue();
    const landed = (await card_on_disk(w, A))!;
    expect(landed).toMatchObject({ column: "qa", mergeStateByRepo: { api: "merged" }, columnSince: expect.any(String) });
    expect(landed).not.toHaveProperty("reviewedCommitByRepo");
  });

  it("merges again only the repos of a landed card that picked up commits, keeping where it first landed", async () => {
    await two_repos(w);
    await set_project(w, { ...w.project, columns: [{ id: "qa", name: "QA", after: "approved" }] });
    await enter(w, [card(A, await approved_card(w, A, ["api", "web"]))]);
    await w.b.run_merge_queue();
    const first = (await card_on_disk(w, A))!;
    expect(first.column).toBe("qa");
    await commit_file(worktree_of(w, A, "api"), "more.txt", "more\n");
    w.f.bridge.calls.length = 0;

    await move_card(w.b, A, "approved");

    expect(merges_made(w)).toEqual([tip_of(A, w.project.repos[0])]);
    const again = (await card_on_disk(w, A))!;
    expect(again.column).toBe("qa");
    expect(again.landedByRepo!.api.before).toBe(first.landedByRepo!.api.before);
    expect(again.landedByRepo!.api.after).not.toBe(first.landedByRepo!.api.after);
    expect(again.landedByRepo!.web).toEqual(first.landedByRepo!.web);
  });
});

interface LandsCase {
  /** The Approve comes from the review, whose diff was read at the agent's first commit. */
  reviewed: boolean;
  /** What lands: the agent's first commit, or the one it made before the card was moved. */
  lands: "first" | "tip at the move";
}

describe("the merge queue lands what was approved", GIT_STEPS, () => {
  it.each<[string, LandsCase]>([
    ["Approve lands the commit the review's diff was read from", { reviewed: true, lands: "first" }],
    ["a move to Approved lands the branch's tip at that moment", { reviewed: false, lands: "tip at the move" }],
  ])("%s, under the message a merge of the branch gets; later commits stay on the branch", async (_name, c) => {
    const api = w.project.repos[0];
    const fields = await approved_card(w, A, ["api"], { column: "review" });
    const first = run_git(api.path, "rev-parse", `varnok/${A}-task`);
    const unseen = await commit_file(worktree_of(w, A), "unseen.txt", "committed after the review\n");
    // Main moves on, so the landing is a merge commit and its message shows.
    await commit_file(api.path, "main-only.txt", "main moved\n");
    await enter(w, [card(A, fields)]);
    // The queue is busy as the card arrives, so the agent commits again before the card's turn.
    w.b.set_merge_queue_running(true);
    await move_card(w.b, A, "approved", "you", undefined, c.reviewed ? { commits: { api: first }, trees: {} } : undefined);
    const after_approve = await commit_file(worktree_of(w, A), "later.txt", "committed after Approve\n");
    w.b.set_merge_queue_running(false);

    await w.b.run_merge_queue();

    const lands = c.lands === "first" ? first : unseen;
    expect(w.chrome.errors).toEqual([]);
    const after = (await card_on_disk(w, A))!;
    expect(after).toMatchObject({ column: "done", mergeStateByRepo: { api: "merged" } });
    expect(after).not.toHaveProperty("reviewedCommitByRepo");
    expect(run_git(api.path, "rev-parse", "main^2")).toBe(lands);
    expect(after.landedByRepo?.api.after).toBe(run_git(api.path, "rev-parse", "main"));
    expect(first_parent_subjects(api.path, "main")[0]).toBe(`Merge branch 'varnok/${A}-task'`);
    const left_out = c.lands === "first" ? [unseen, after_approve] : [after_approve];
    for (const commit of left_out) expect(is_in(api.path, commit, "main")).toBe(false);
    expect(run_git(api.path, "rev-parse", `varnok/${A}-task`)).toBe(after_approve);
  });
});

interface ReviewedWorkCase {
  /** What the worktree holds beyond its commits when the card is approved. */
  at_approve: (worktree: string) => Promise<void>;
  /**
   * What the agent's process still running changes once the review read the worktree; with it,
   * Approve comes from that review.
   */
  after_review?: (worktree: string) => Promise<void>;
  /** What the agent does before the queue reaches the card. */
  then: (worktree: string) => Promise<void>;
  /** The file the landed main must hold, or the words that block the card. */
  lands?: string;
  blocked?: string;
}

const NOT_REVIEWED = "What api would land is not what was reviewed: its commits differ from the work the review showed. Move the card back to Review to look at it again.";

/** The agent commits its whole worktree. */
function commit_everything(worktree: string): Promise<void> {
  run_git(worktree, "add", "-A");
  run_git(worktree, "commit", "-q", "-m", "all of it");
  return Promise.resolve();
}

const REVIEWED_WORK: [string, ReviewedWorkCase][] = [
  ["uncommitted work the agent commits as reviewed lands with it", {
    at_approve: (worktree) => fsp.writeFile(path.join(worktree, "reviewed.txt"), "seen in the review\n"),
    then: async (worktree) => {
      await commit_file(worktree, "reviewed.txt", "seen in the review\n", "the reviewed work");
    },
    lands: "reviewed.txt",
  }],
  ["a commit hidden by an uncommitted revert does not land", {
    at_approve: async (worktree) => {
      await commit_file(worktree, "hidden.txt", "never seen\n", "hidden");
      await fsp.rm(path.join(worktree, "hidden.txt"));
    },
    then: async (worktree) => {
      run_git(worktree, "checkout", "--", "hidden.txt");
    },
    blocked: NOT_REVIEWED,
  }],
  ["uncommitted work committed with something more does not land", {
    at_approve: (worktree) => fsp.writeFile(path.join(worktree, "reviewed.txt"), "seen in the review\n"),
    then: async (worktree) => {
      await fsp.writeFile(path.join(worktree, "extra.txt"), "added after the review\n");
      run_git(worktree, "add", "extra.txt");
      await commit_file(worktree, "reviewed.txt", "seen in the review\n", "the reviewed work and more");
    },
    blocked: NOT_REVIEWED,
  }],
  ["uncommitted work the review read and the agent commits as it was lands", {
    at_approve: (worktree) => fsp.writeFile(path.join(worktree, "reviewed.txt"), "seen in the review\n"),
    after_review: () => Promise.resolve(),
    then: commit_everything,
    lands: "reviewed.txt",
  }],
  ["a file the agent's process adds after the review read the worktree does not land", {
    at_approve: (worktree) => fsp.writeFile(path.join(worktree, "reviewed.txt"), "seen in the review\n"),
    after_review: (worktree) => fsp.writeFile(path.join(worktree, "extra.txt"), "added after the review\n"),
    then: commit_everything,
    blocked: NOT_REVIEWED,
  }],
  ["a reviewed file the agent's process changes after the review read it does not land", {
    at_approve: (worktree) => fsp.writeFile(path.join(worktree, "reviewed.txt"), "seen in the review\n"),
    after_review: (worktree) => fsp.appendFile(path.join(worktree, "reviewed.txt"), "and a line nobody saw\n"),
    then: commit_everything,
    blocked: NOT_REVIEWED,
  }],
];

/** What the review pane notes of the worktree it read: its HEAD and its tree. */
function review_of(worktree: string) {
  return { commits: { api: run_git(worktree, "rev-parse", "HEAD") }, trees: { api: worktree_tree(worktree) } };
}

describe("the merge queue lands the work the review showed", GIT_STEPS, () => {
  it.each(REVIEWED_WORK)("%s", async (_name, c) => {
    const api = w.project.repos[0];
    const fields = await approved_card(w, A, ["api"], { column: "review" });
    await enter(w, [card(A, fields)]);
    await c.at_approve(worktree_of(w, A));
    const review = c.after_review ? review_of(worktree_of(w, A)) : undefined;
    await c.after_review?.(worktree_of(w, A));
    w.b.set_merge_queue_running(true);
    await move_card(w.b, A, "approved", "you", undefined, review);
    await c.then(worktree_of(w, A));
    w.b.set_merge_queue_running(false);

    await w.b.run_merge_queue();

    const after = (await card_on_disk(w, A))!;
    if (c.lands !== undefined) {
      expect(w.chrome.errors).toEqual([]);
      expect(after).toMatchObject({ column: "done", mergeStateByRepo: { api: "merged" } });
      expect(run_git(api.path, "show", `main:${c.lands}`)).toBe("seen in the review");
    } else {
      expect(after).toMatchObject({ column: "approved", mergeBlocked: c.blocked });
      expect(run_git(api.path, "log", "--format=%s", "main")).not.toContain("hidden");
      expect(has_ref(api.path, "main:extra.txt")).toBe(false);
      expect(has_ref(api.path, "main:reviewed.txt")).toBe(false);
    }
  });

  it("refuses Approve from a review whose worktree changed while it was read, and leaves the card in Review", async () => {
    const fields = await approved_card(w, A, ["api"], { column: "review" });
    await enter(w, [card(A, fields)]);
    const head = run_git(worktree_of(w, A), "rev-parse", "HEAD");

    await move_card(w.b, A, "approved", "you", undefined, { commits: { api: head }, trees: { api: null } });

    expect(w.chrome.errors.map((error) => error.text)).toEqual([
      "Could not move to Approved: api changed while the review was reading it, so what you saw may not be what would land. Look at the files again, then approve.",
    ]);
    expect(await card_on_disk(w, A)).toMatchObject({ column: "review" });
    expect(await card_on_disk(w, A)).not.toHaveProperty("reviewedCommitByRepo");
  });
});

function is_in(dir: string, commit: string, ref: string): boolean {
  return git(dir, ["merge-base", "--is-ancestor", commit, ref]).code === 0;
}

interface PauseCase {
  /** Changes the repos or the cards after both cards are made; the first card is A, the second B. */
  arrange: (world: BoardWorld, api: Repo) => Promise<void>;
  first?: Partial<Task>;
  /** The first card's recorded reviewed commit, when it has one before the queue reaches it. */
  reviewed?: (api: Repo) => string;
  blocked: string | RegExp;
  /** The error line on A, when the pause shows one. */
  error?: string | RegExp;
  state?: "blocked";
}

const PAUSES: [string, PauseCase][] = [
  ["a conflict the probe finds", {
    arrange: async (_world, api) => {
      await commit_file(api.path, `${A}.txt`, "main's own line\n");
    },
    blocked: "Conflicts with main. Rebase onto main to continue.",
  }],
  ["an origin that diverged from the local target", {
    arrange: async (world, api) => {
      const bare = await add_origin(world, api);
      await commit_on_origin(world, bare, "main", "theirs.txt", "theirs\n");
      await commit_file(api.path, "ours.txt", "ours\n");
    },
    blocked: /^main in api has diverged from origin\/main, so nothing was merged into it:\n.*(fatal|Not possible)/s,
    error: /^Could not merge api into main: main in api has diverged from origin\/main/,
    state: "blocked",
  }],
  ["uncommitted changes to tracked files where the target is checked out", {
    arrange: async (_world, api) => {
      await commit_file(api.path, "notes.txt", "one\n");
      await fsp.writeFile(path.join(api.path, "notes.txt"), "two\n");
    },
    blocked: "api is on main with uncommitted changes to tracked files:\nM notes.txt\nCommit or stash them before merging.",
    error: "api is on main with uncommitted changes to tracked files:\nM notes.txt\nCommit or stash them before merging.",
    state: "blocked",
  }],
  ["a target checked out by another card's worktree", {
    arrange: async (world, api) => {
      run_git(api.path, "switch", "-q", "-c", "other");
      run_git(api.path, "branch", "release", "main");
      run_git(api.path, "worktree", "add", "-q", worktree_of(world, "c0000001"), "release");
    },
    first: { targetByRepo: { api: "release" } },
    blocked: "release in api is checked out by Holder, and git gives a branch to one worktree at a time. Point this card at another target, or move Holder to Done, which removes its worktree.",
    error: /^release in api is checked out by Holder/,
    state: "blocked",
  }],
  ["a conflict of a reviewed commit the branch has moved on from", {
    arrange: async (world, api) => {
      await commit_file(api.path, `${A}.txt`, "main's own line\n");
      await commit_file(worktree_of(world, A), "later.txt", "after the review\n");
    },
    reviewed: (api) => run_git(api.path, "rev-parse", `varnok/${A}-task`),
    blocked: "The reviewed commit of api conflicts with main, and the branch has changed since it was approved. Move the card back to Review, rebase it there and approve it again.",
  }],
  ["a reviewed commit the repository does not have", {
    arrange: async () => undefined,
    reviewed: () => "1a2b3c4d".repeat(5),
    blocked: "The reviewed commit 1a2b3c4 of api is not in the repository, so it was not merged.",
    error: "The reviewed commit 1a2b3c4 of api is not in the repository, so it was not merged.",
    state: "blocked",
  }],
  ["a reviewed commit that is a tree", {
    arrange: async () => undefined,
    reviewed: (api) => run_git(api.path, "rev-parse", `varnok/${A}-task^{tree}`),
    blocked: /^The reviewed commit [0-9a-f]{7} of api is not a commit, so it was not merged\.$/,
    error: /^The reviewed commit [0-9a-f]{7} of api is not a commit, so it was not merged\.$/,
    state: "blocked",
  }],
  ["a reviewed commit recorded as a branch name", {
    arrange: async () => undefined,
    reviewed: () => "main",
    blocked: "The reviewed commit main of api is not a commit id, so it was not merged.",
    error: "The reviewed commit main of api is not a commit id, so it was not merged.",
    state: "blocked",
  }],
  ["a merge git refuses for an untracked file in the way", {
    arrange: async (_world, api) => {
      await fsp.writeFile(path.join(api.path, `${A}.txt`), "mine, untracked\n");
    },
    blocked: new RegExp(`^Merging varnok/${A}-task into main in api failed, so nothing was changed:\\n.*untracked working tree files would be overwritten`, "s"),
    error: new RegExp(`^Could not merge api into main: Merging varnok/${A}-task into main in api failed`),
    state: "blocked",
  }],
];

describe("the merge queue pauses", GIT_STEPS, () => {
  it.each(PAUSES)("at %s, and tries no card below", async (_name, c) => {
    const api = w.project.repos[0];
    const made = await approved_card(w, A, ["api"], c.first);
    const reviewed = c.reviewed?.(api);
    const first = card(A, reviewed === undefined ? made : { ...made, reviewedCommitByRepo: { api: reviewed } });
    const second = card(B, await approved_card(w, B, ["api"]));
    const tip = run_git(api.path, "rev-parse", `varnok/${A}-task`);
    await c.arrange(w, api);
    const head_before = run_git(api.path, "rev-parse", "HEAD");
    const status_before = run_git(api.path, "status", "--porcelain");
    await enter(w, [first, second, card("c0000001", { title: "Holder", column: "review" })]);

    await w.b.run_merge_queue();

    const after = (await card_on_disk(w, A))!;
    expect(after.column).toBe("approved");
    expect(after.mergeBlocked).toMatch(c.blocked);
    expect(after.mergeStateByRepo?.api).toBe(c.state);
    // A card approved without a record gets its branch's tip when the queue reaches it.
    expect(after.reviewedCommitByRepo).toEqual({ api: reviewed ?? tip });
    expect(w.chrome.lines(A)).toEqual(c.error === undefined ? [] : [expect.stringMatching(c.error)]);
    const below = (await card_on_disk(w, B))!;
    expect(below.column).toBe("approved");
    expect(below).not.toHaveProperty("mergeStateByRepo");
    expect(run_git(api.path, "rev-parse", "HEAD")).toBe(head_before);
    expect(run_git(api.path, "status", "--porcelain")).toBe(status_before);
    expect(has_ref(api.path, "MERGE_HEAD")).toBe(false);
  });

  it("at a repo the project no longer has", async () => {
    await enter(w, [card(A, { ...(await approved_card(w, A, ["api"])), repos: ["api", "gone"], baseByRepo: { api: "main", gone: "main" } })]);
    await w.b.run_merge_queue();
    expect(await card_on_disk(w, A)).toMatchObject({ column: "approved", mergeStateByRepo: { api: "merged" }, mergeBlocked: "gone did not merge. The merge queue is paused." });
  });
});
