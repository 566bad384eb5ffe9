import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { AppStore } from "../src/store/app-store";
import { list, read_text, use_fixture, write_text } from "./fixture";
import { git, make_repo, serve_git } from "./git-backend";

const f = use_fixture();
let repo: string;

const migrate_board_layout = () => f.store.migrate_board_layout();

beforeEach(async () => {
  serve_git(f.bridge);
  f.bridge.commands.list_sessions = () => [];
  repo = await make_repo(path.join(f.home, "src/app"));
});

const old_board = (board: object) => write_text(path.join(f.root, "board.json"), JSON.stringify(board));
const worktree = (name: string, branch: string) => {
  const dir = path.join(f.home, "wt", name);
  git(repo, ["worktree", "add", "-q", "-b", branch, dir]);
  return dir;
};
const old_card = (id: string, more: object) => ({ id, title: id, body: "", column: "development", createdAt: "2025-01-01T00:00:00Z", ...more });
const json = async (file: string) => JSON.parse(await read_text(file));

describe("migrate_board_layout", () => {
  it.each([
    ["no old board", undefined, "nothing to migrate"],
    ["a board of version 2", { version: 2, tasks: [] }, "already migrated"],
    ["an old board without repo", { version: 1, tasks: [] }, "the old board has no repository"],
  ])("answers not done for %s", async (_, board, reason) => {
    if (board) await old_board(board);
    expect(await migrate_board_layout()).toEqual({ done: false, reason });
  });

  it.each([
    [1, "1 session is still running. Migration moves the worktrees they are working in, so let them finish first."],
    [2, "2 sessions are still running. Migration moves the worktrees they are working in, so let them finish first."],
  ])("waits for %i running sessions", async (count, reason) => {
    f.bridge.commands.list_sessions = () => Array.from({ length: count }, (_, i) => `varnok-c${i}`);
    await old_board({ version: 1, repo, tasks: [] });
    expect(await migrate_board_layout()).toEqual({ done: false, reason });
  });

  it("turns the old board into a project, moving worktrees and folders", async () => {
    const wt1 = worktree("a", "varnok/aaaaaaa1-one");
    const wt2 = worktree("b", "varnok/aaaaaaa2-two");
    await write_text(path.join(f.root, "events/aaaaaaa1.jsonl"), '{"at":1}\n');
    await write_text(path.join(f.root, "hooks/aaaaaaa1.json"), "{}");
    await old_board({
      version: 1,
      repo,
      maxConcurrent: 4,
      boardWidth: 640,
      tasks: [
        old_card("aaaaaaa1", { worktree: wt1, base: "dev", repo, started: true, branch: "varnok/aaaaaaa1-one" }),
        old_card("aaaaaaa2", { worktree: wt2, started: false }),
        old_card("aaaaaaa3", { worktree: path.join(f.home, "wt/gone") }),
        old_card("aaaaaaa4", {}),
      ],
    });
    const result = await migrate_board_layout();
    expect(result).toMatchObject({ done: true, moved: ["aaaaaaa1/app", "aaaaaaa2/app"] });
    if (!result.done) throw new Error(result.reason);
    const p = path.join(f.root, "projects", result.projectId);
    expect(await json(path.join(p, "project.json"))).toEqual({ name: "app", repos: [{ name: "app", path: repo, defaultBranch: "main" }] });

    const board = await json(path.join(p, "board.json"));
    expect(Object.keys(board)).toEqual(["version", "boardWidth", "tasks"]);
    expect(board.tasks[0]).toEqual({
      ...old_card("aaaaaaa1", { branch: "varnok/aaaaaaa1-one" }),
      repos: ["app"],
      baseByRepo: { app: "dev" },
      started: true,
    });
    expect(board.tasks.map((t: { started: boolean; baseByRepo: object }) => [t.started, t.baseByRepo])).toEqual([
      [true, { app: "dev" }],
      [false, { app: "main" }],
      [false, { app: "main" }],
      [false, { app: "main" }],
    ]);
    expect((await fsp.stat(path.join(p, "work/aaaaaaa2/app"))).isDirectory()).toBe(true);
    expect(git(repo, ["worktree", "list"]).stdout).toContain(path.join(p, "work/aaaaaaa1/app"));
    expect(await list(p)).toEqual(["board.json", "events", "hooks", "project.json", "work"]);
    expect(await list(f.root)).toEqual(["active.json", "board.json.pre-projects", "projects"]);
    expect(await json(path.join(f.root, "active.json"))).toEqual({ maxConcurrent: 4, activeProjectId: result.projectId });
  });

  it("answers a second request in the same window with the first result", async () => {
    await old_board({ version: 1, repo, tasks: [] });
    const first = await migrate_board_layout();
    expect(await migrate_board_layout()).toBe(first);
  });

  it("stops at a worktree git cannot move, and a rerun resumes into the same project", async () => {
    const wt1 = worktree("a", "varnok/aaaaaaa1-one");
    const not_a_worktree = path.join(f.home, "wt/plain");
    await fsp.mkdir(not_a_worktree, { recursive: true });
    await old_board({
      version: 1,
      repo,
      tasks: [old_card("aaaaaaa1", { worktree: wt1 }), old_card("aaaaaaa2", { worktree: not_a_worktree })],
    });
    const stopped = await migrate_board_layout();
    expect(stopped.done).toBe(false);
    if (stopped.done) return;
    expect(stopped.reason).toMatch(new RegExp(`^could not move ${not_a_worktree}: fatal: `));
    const [project_id] = await list(path.join(f.root, "projects"));
    expect((await fsp.stat(path.join(f.root, "board.json"))).isFile()).toBe(true);

    await fsp.rm(not_a_worktree, { recursive: true });
    const resumed = await new AppStore(f.store.root).migrate_board_layout();
    expect(resumed).toEqual({ done: true, projectId: project_id, moved: ["aaaaaaa1/app"] });
    expect(await list(path.join(f.root, "projects"))).toEqual([project_id]);
    const board = await json(path.join(f.root, "projects", project_id, "board.json"));
    expect(board.tasks.map((t: { started: boolean }) => t.started)).toEqual([true, false]);
    expect(await list(f.root)).toEqual(["active.json", "board.json.pre-projects", "projects"]);
  });
});
