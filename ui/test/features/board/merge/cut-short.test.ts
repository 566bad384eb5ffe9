import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { BoardController } from "../../../../src/features/board/controller/board-controller";
import { push_card } from "../../../../src/features/board/landing/push";
import { finish_cut_short_landings } from "../../../../src/features/board/merge/cut-short";
import { open_project } from "../../../../src/features/board/open/open-project";
import { AppStore } from "../../../../src/store/app-store";
import { card } from "../card-fixture";
import { card_on_disk, enter, settled, use_board_world, type BoardWorld } from "../support/board-world";
import { add_origin, approved_card, commit_file, GIT_STEPS, protect, run_git } from "../support/git-world";
import { RecordingChrome } from "../support/recording-chrome";

const w = use_board_world();
const A = "a0000001";
const MERGE_WORKTREE = () => path.join(w.f.root, "projects", w.project.id, "work", "_merge", "api");

/** Where in the queue's git calls the app ends: the call it ends in, and whether git ran it. */
interface CrashPoint {
  at: (args: string[], earlier: readonly string[][]) => boolean;
  ran: boolean;
}

const is_merge = (args: string[]) => args[0] === "merge" && args[1] === "--no-edit";
const is_push = (args: string[]) => args[0] === "push";

const CRASH_POINTS: [string, CrashPoint][] = [
  ["before the merge", { at: is_merge, ran: false }],
  // A slow post-merge hook: the merge commit is made, git's answer never arrives.
  ["in the merge, before git answers", { at: is_merge, ran: true }],
  ["after the merge is recorded, before the push", { at: is_push, ran: false }],
  ["in the push, before git answers", { at: is_push, ran: true }],
  ["after the push, before the move to Done", { at: (_args, earlier) => earlier.some(is_push), ran: false }],
];

/** What the queue's git calls did, across the app's end and its next start. */
interface GitRecord {
  merges: number;
  /** Settles once the app has ended at the point. */
  ended: Promise<void>;
}

/**
 * The app ends at the point: that git call runs or not, no answer to it ever comes, and no later
 * call of the ended window runs, so the run stops there as the process would.
 */
function end_at(world: BoardWorld, point: CrashPoint): GitRecord {
  const real = world.f.bridge.commands.git_run;
  const earlier: string[][] = [];
  const record = { merges: 0 } as GitRecord;
  let down = false;
  record.ended = new Promise((ended) => {
    world.f.bridge.commands.git_run = async (a) => {
      const args: string[] = a.args;
      if (down) return new Promise(() => undefined);
      if (point.at(args, earlier)) {
        down = true;
        if (point.ran) {
          if (is_merge(args)) record.merges++;
          real(a);
        }
        ended();
        return new Promise(() => undefined);
      }
      earlier.push(args);
      if (is_merge(args)) record.merges++;
      return real(a);
    };
  });
  return record;
}

/** The ended window's board goes; a fresh window's data layer and board take its place. */
async function fresh_window(world: BoardWorld): Promise<void> {
  world.b.open_session()?.dispose();
  const extensions = world.b.extensions;
  world.chrome = new RecordingChrome();
  world.b = new BoardController(await AppStore.open(), world.chrome);
  world.b.extensions = extensions;
}

/** The next start of the app: a fresh window, which opens the project; its git runs as usual. */
async function restart(world: BoardWorld, record: GitRecord, real: typeof world.f.bridge.commands.git_run): Promise<void> {
  world.f.bridge.commands.git_run = async (a) => {
    if (is_merge(a.args)) record.merges++;
    return real(a);
  };
  await fresh_window(world);
  await open_project(world.b, world.project);
  await settled(world);
}

/** Logs each update of a ref that origin takes, one line each: a push that changed nothing leaves none. */
async function log_updates(bare: string): Promise<string> {
  const log = path.join(bare, "updates.log");
  const hook = path.join(bare, "hooks", "post-receive");
  await fsp.mkdir(path.dirname(hook), { recursive: true });
  await fsp.writeFile(hook, `#!/bin/sh\ncat >> '${log}'\n`, { mode: 0o755 });
  return log;
}

function updates(log: string): string[] {
  return fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter((line) => line !== "") : [];
}

/** An approved card whose landing makes a merge commit (main moved on), the repo pushing to a bare origin. */
async function landing_scene(in_merge_worktree: boolean): Promise<{ bare: string; api: string; reviewed: string }> {
  const api = w.project.repos[0].path;
  const bare = await add_origin(w, w.project.repos[0]);
  const fields = await approved_card(w, A, ["api"]);
  await commit_file(api, "main-only.txt", "main moved\n");
  run_git(api, "push", "-q", "origin", "main");
  // With main not checked out in the person's checkout, the merge runs in the merge worktree.
  if (in_merge_worktree) run_git(api, "switch", "-q", "-c", "elsewhere");
  const reviewed = run_git(api, "rev-parse", `varnok/${A}-task`);
  await enter(w, [card(A, { ...fields, reviewedCommitByRepo: { api: reviewed } })]);
  w.b.live.set_live(w.project.id, A, { worktree: true, worktreesLeft: 1 });
  return { bare, api, reviewed };
}

describe("a landing cut short by the app's end", GIT_STEPS, () => {
  const cases = CRASH_POINTS.flatMap(([name, point]) => [
    [`${name}, in the person's checkout`, point, false] as const,
    [`${name}, in the merge worktree`, point, true] as const,
  ]);

  it.each(cases)("%s: the next start lands it once, pushes it once and moves it to Done once", async (_name, point, in_merge_worktree) => {
    const { bare, api, reviewed } = await landing_scene(in_merge_worktree);
    const log = await log_updates(bare);
    const real = w.f.bridge.commands.git_run;
    const record = end_at(w, point);
    void w.b.run_merge_queue();
    await record.ended;

    await restart(w, record, real);

    expect(w.chrome.errors).toEqual([]);
    const after = (await card_on_disk(w, A))!;
    expect(after).toMatchObject({ column: "done", mergeStateByRepo: { api: "merged" } });
    for (const key of ["pushFailedByRepo", "landingRepo", "mergeBlocked", "doneBlocked"]) expect(after).not.toHaveProperty(key);
    expect(run_git(api, "rev-parse", "main^2")).toBe(reviewed);
    expect(after.landedByRepo?.api).toEqual({ before: run_git(api, "rev-parse", "main^1"), after: run_git(api, "rev-parse", "main") });
    expect(run_git(bare, "rev-parse", "main")).toBe(run_git(api, "rev-parse", "main"));
    expect(record.merges).toBe(1);
    expect(updates(log)).toHaveLength(1);
    if (in_merge_worktree) expect(run_git(MERGE_WORKTREE(), "rev-parse", "--abbrev-ref", "HEAD")).toBe("HEAD");
  });

  it("keeps a push refused at the next start on the card, whose Push then lands it at origin", async () => {
    const { bare, api } = await landing_scene(false);
    const real = w.f.bridge.commands.git_run;
    const record = end_at(w, CRASH_POINTS[1][1]);
    void w.b.run_merge_queue();
    await record.ended;
    await protect(bare);

    await restart(w, record, real);

    const after = (await card_on_disk(w, A))!;
    expect(after).toMatchObject({ column: "done", mergeStateByRepo: { api: "merged" } });
    expect(after).not.toHaveProperty("landingRepo");
    expect(after.pushFailedByRepo?.api).toMatch(/^Merged, but pushing main failed\. The merge is on the branch; only the remote is behind:\n.*main is a protected branch/s);
    expect(run_git(bare, "rev-parse", "main")).not.toBe(run_git(api, "rev-parse", "main"));

    await fsp.rm(path.join(bare, "hooks", "pre-receive"));
    await push_card(w.b, after);

    expect((await card_on_disk(w, A))!.pushFailedByRepo).toEqual({});
    expect(w.chrome.toasts).toContainEqual({ action: "Push", reply: "Pushed." });
    expect(run_git(bare, "rev-parse", "main")).toBe(run_git(api, "rev-parse", "main"));
  });

  it("never records as blocked a repo merged before a later step threw; the next run pushes it", async () => {
    const { bare, api } = await landing_scene(false);
    w.f.bridge.fail = (cmd, args) => (cmd === "git_run" && is_push(args.args) ? "git could not be started" : undefined);

    await expect(w.b.run_merge_queue()).rejects.toThrow("git could not be started");

    expect(await card_on_disk(w, A)).toMatchObject({ column: "approved", mergeStateByRepo: { api: "merged" }, landingRepo: "api" });
    expect(w.chrome.errors).toEqual([]);
    w.f.bridge.fail = () => undefined;
    await w.b.run_merge_queue();
    expect(await card_on_disk(w, A)).toMatchObject({ column: "done", mergeStateByRepo: { api: "merged" } });
    expect(run_git(bare, "rev-parse", "main")).toBe(run_git(api, "rev-parse", "main"));
  });

  it("leaves a card whose merge never ran to the queue, and pushes none of the person's own commits", async () => {
    const { bare, api } = await landing_scene(false);
    // The person's own commit on main, not pushed: only a landing pushes main.
    await commit_file(api, "mine.txt", "not for origin yet\n");
    const origin_main = run_git(bare, "rev-parse", "main");
    const real = w.f.bridge.commands.git_run;
    const record = end_at(w, CRASH_POINTS[0][1]);
    void w.b.run_merge_queue();
    await record.ended;
    w.f.bridge.commands.git_run = real;
    await fresh_window(w);
    await enter(w, [(await card_on_disk(w, A))!]);

    await finish_cut_short_landings(w.b, w.b.open_session()!);

    const after = (await card_on_disk(w, A))!;
    expect(after).toMatchObject({ column: "approved" });
    for (const key of ["landingRepo", "mergeStateByRepo", "pushFailedByRepo"]) expect(after).not.toHaveProperty(key);
    expect(run_git(bare, "rev-parse", "main")).toBe(origin_main);
  });
});
