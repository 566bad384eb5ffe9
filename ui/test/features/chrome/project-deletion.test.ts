import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { ProjectSession } from "../../../src/features/board/core/project-session";
import { AppController } from "../../../src/features/chrome/app-controller";
import { delete_project, next_after_deletion } from "../../../src/features/chrome/project-deletion";
import type { Task } from "../../../src/store/board-types";
import { save_project, type Project } from "../../../src/store/projects";
import { use_fixture } from "../../fixture";
import { git, make_repo } from "../../git-backend";
import { card } from "../board/card-fixture";
import { fake_host, type FakeHost } from "../board/support/fake-host";

describe("deleting a project", () => {
  const f = use_fixture();
  let host: FakeHost;
  let app: AppController;
  let shop: Project;
  let other: Project;

  const STARTED = "c0000001";
  const MERGED = "c0000002";
  const UNMERGED = "c0000003";

  const folder_of = (project: Project) => path.join(f.root, "projects", project.id);
  const worktree = (project: Project, card_id: string) => path.join(folder_of(project), "work", card_id, "api");
  const run = (dir: string, ...args: string[]) => {
    const out = git(dir, args);
    if (out.code !== 0) throw new Error(out.stderr);
    return out.stdout;
  };
  const registered_worktrees = (repo: string) =>
    run(repo, "worktree", "list", "--porcelain")
      .split("\n")
      .filter((line) => line.startsWith("worktree "));
  const branches = (repo: string) => run(repo, "branch", "--format=%(refname:short)").trim().split("\n");

  async function write_board(project: Project, cards: Task[]): Promise<void> {
    await fsp.mkdir(folder_of(project), { recursive: true });
    await fsp.writeFile(path.join(folder_of(project), "board.json"), JSON.stringify({ version: 2, tasks: cards }));
  }

  /**
   * "Shop" on a real repository "api": a started card with its worktree, session and command
   * window, a finished card whose branch is merged, a card whose branch holds its own commit, and
   * an action's worktree registered in the repository. "Other" is a second project with a tab.
   */
  beforeEach(async () => {
    host = fake_host(f.bridge);
    const api = await make_repo(path.join(f.home, "src", "api"));
    shop = { id: "aaaa0001", name: "Shop", repos: [{ name: "api", path: api, defaultBranch: "main" }] };
    other = { id: "bbbb0002", name: "Other", repos: [{ name: "web", path: await make_repo(path.join(f.home, "src", "web")), defaultBranch: "main" }] };
    for (const project of [shop, other]) await save_project(f.store.root, project);

    run(api, "worktree", "add", "-q", "-b", `varnok/${STARTED}-task`, worktree(shop, STARTED), "main");
    run(api, "branch", `varnok/${MERGED}-done`, "main");
    run(api, "branch", `varnok/${UNMERGED}-work`, "main");
    const unmerged = path.join(f.home, "unmerged");
    run(api, "worktree", "add", "-q", unmerged, `varnok/${UNMERGED}-work`);
    run(unmerged, "commit", "-q", "--allow-empty", "-m", "own work");
    run(api, "worktree", "remove", unmerged);
    run(api, "worktree", "add", "-q", "--detach", path.join(folder_of(shop), "work", "_actions", "deploy", "api"), "main");
    await write_board(shop, [
      card(STARTED, { column: "development", started: true, branch: `varnok/${STARTED}-task` }),
      card(MERGED, { column: "done", branch: `varnok/${MERGED}-done` }),
      card(UNMERGED, { column: "approved", branch: `varnok/${UNMERGED}-work` }),
    ]);
    await write_board(other, []);
    await fsp.mkdir(path.join(folder_of(shop), "events"), { recursive: true });
    await fsp.writeFile(path.join(folder_of(shop), "events", `${STARTED}.jsonl`), '{"at":1}\n');

    host.sessions.add(`varnok-${STARTED}`);
    host.windows = new Set([`build-${STARTED}`, "build-ffff0009"]);
    app = new AppController(f.store);
    app.board.set_projects([other, shop]);
    app.open_tabs_changed([shop.id, other.id]);
    // A dozen git runs, which a machine busy with other builds slows down.
  }, 60_000);

  /** Opens Shop the way the window holds an open project: its board in memory, its logs followed. */
  async function open_shop(): Promise<ProjectSession> {
    const session = new ProjectSession(shop, JSON.parse(await fsp.readFile(path.join(folder_of(shop), "board.json"), "utf8")));
    app.board.enter(session);
    return session;
  }

  it("ends its sessions and windows, removes its worktrees through git and merged branches, and opens the tab beside it", async () => {
    const session = await open_shop();
    app.open_configuration(shop);

    await delete_project(app, shop);

    expect(app.snapshot().errors.lines).toEqual([]);
    expect(app.snapshot().configuring).toBeUndefined();
    expect(host.killed).toEqual([STARTED, MERGED, UNMERGED]);
    expect(host.sessions.size).toBe(0);
    expect([...host.windows]).toEqual(["build-ffff0009"]);
    const api = shop.repos[0].path;
    expect(registered_worktrees(api)).toEqual([`worktree ${api}`]);
    expect(branches(api).sort()).toEqual(["main", `varnok/${UNMERGED}-work`]);
    expect(fs.existsSync(folder_of(shop))).toBe(false);
    expect(session.disposed).toBe(true);
    expect(app.board.snapshot().project?.id).toBe(other.id);
    expect(app.board.snapshot().projects).toEqual([other]);
    expect(app.snapshot().open_tabs).toEqual([other.id]);
    expect(JSON.parse(await fsp.readFile(path.join(f.root, "active.json"), "utf8")).openProjectIds).toEqual([other.id]);
  });

  it.each<[string, () => Promise<unknown>, RegExp]>([
    [
      "uncommitted work",
      () => fsp.writeFile(path.join(worktree(shop, STARTED), "notes.txt"), "draft\n"),
      /^Could not delete Shop: api still has uncommitted work, so its worktree was kept:\n\?\? notes\.txt\nCommit it or discard it in /,
    ],
    [
      "a lock git keeps it for",
      async () => run(shop.repos[0].path, "worktree", "lock", worktree(shop, STARTED)),
      /^Could not delete Shop: api's worktree is locked, so git keeps it\. Unlock it with git worktree unlock /,
    ],
  ])("stops at a worktree with %s before anything ends, and keeps the folder, the list, the tab and the open board", async (_name, keep, error) => {
    const session = await open_shop();
    await keep();

    await delete_project(app, shop);

    expect(app.snapshot().errors.lines.map((line) => line.text)).toEqual([expect.stringMatching(error)]);
    expect(host.killed).toEqual([]);
    expect([...host.sessions]).toEqual([`varnok-${STARTED}`]);
    expect([...host.windows]).toEqual([`build-${STARTED}`, "build-ffff0009"]);
    expect(fs.existsSync(path.join(folder_of(shop), "board.json"))).toBe(true);
    expect(fs.existsSync(worktree(shop, STARTED))).toBe(true);
    expect(branches(shop.repos[0].path)).toContain(`varnok/${MERGED}-done`);
    expect(session.disposed).toBe(false);
    expect(app.board.snapshot().projects).toEqual([other, shop]);
    expect(app.snapshot().open_tabs).toEqual([shop.id, other.id]);
  });

  it("deleting a project that is not open leaves the open one and drops only its tab", async () => {
    const session = await open_shop();
    await delete_project(app, other);

    expect(fs.existsSync(folder_of(other))).toBe(false);
    expect(session.disposed).toBe(false);
    expect(app.board.snapshot().project?.id).toBe(shop.id);
    expect(app.board.snapshot().projects).toEqual([shop]);
    expect(app.snapshot().open_tabs).toEqual([shop.id]);
  });

  it("deleting the last project leaves the window without one", async () => {
    app.board.set_projects([other]);
    app.open_tabs_changed([other.id]);
    app.board.enter(new ProjectSession(other, { version: 2, tasks: [] }));

    await delete_project(app, other);

    expect(app.snapshot().errors.lines).toEqual([]);
    expect(app.board.snapshot().project).toBeUndefined();
    expect(app.board.snapshot().board.tasks).toEqual([]);
    expect(app.snapshot().open_tabs).toEqual([]);
  });
});

describe("the project after the open one is deleted", () => {
  const project = (id: string): Project => ({ id, name: id, repos: [] });
  const [a, b, c] = [project("a"), project("b"), project("c")];
  it.each<[string, string[], Project[], string | undefined, string[]]>([
    ["the tab to its right", ["a", "x", "b"], [a, b], "b", ["a", "b"]],
    ["the tab to its left when it was last", ["a", "x"], [a, b], "a", ["a"]],
    ["the first project, given a tab, when it was the only tab", ["x"], [b, c], "b", ["b"]],
    ["none when no project is left", ["x"], [], undefined, []],
  ])("%s", (_name, tabs, remaining, next, after) => {
    const chosen = next_after_deletion(tabs, remaining, "x");
    expect(chosen.next?.id).toBe(next);
    expect(chosen.tabs).toEqual(after);
  });
});
