import { describe, expect, it } from "vitest";
import { apply_proposal, type ApplyWorld } from "../../../src/features/assistant/apply-proposal";
import type { Board, Task } from "../../../src/store/board-types";
import type { Project } from "../../../src/store/projects";

function card(id: string, fields: Partial<Task> = {}): Task {
  return { id, title: `Card ${id}`, body: "", column: "backlog", createdAt: "", repos: ["api"], baseByRepo: { api: "main" }, ...fields };
}

/** An open project in memory: every operation is recorded, repositories answer from `tops`. */
function world(fields: { board?: Board; project?: Project } = {}) {
  const calls: string[] = [];
  let project: Project = fields.project ?? {
    id: "p1",
    name: "Shop",
    repos: [
      { name: "api", path: "/src/api", defaultBranch: "main" },
      { name: "web", path: "/src/web/", defaultBranch: "main", setup: "npm ci" },
    ],
    actions: [{ name: "Lint", command: "lint" }, { name: "Test", command: "test" }],
    ticketBranch: "t/{key}",
  };
  const board: Board = fields.board ?? {
    version: 2,
    tasks: [card("c1"), card("c2", { column: "ready" }), card("c3", { column: "ready" }), card("c4", { column: "development", started: true }), card("c5", { ranAt: "x" })],
  };
  const tops: Record<string, string> = { "/src/api": "/src/api", "/src/web/": "/src/web", "/src/web": "/src/web", "~/docs": "/home/u/docs", "/src/api/sub": "/src/api" };
  const w: ApplyWorld = {
    project: () => project,
    board: () => board,
    move_card: async (id, column) => void calls.push(`move ${id} ${column}`),
    reorder_card: async (id, before) => void calls.push(`reorder ${id} before ${before}`),
    update_card_fields: async (_p, c, f) => void calls.push(`fields ${c.id} ${JSON.stringify(f)}`),
    reset_card: async (c) => void calls.push(`reset ${c.id}`),
    delete_backlog_card: async (id) => void calls.push(`delete ${id}`),
    save_project: async (next) => {
      project = next;
      calls.push("save");
    },
    set_max_concurrent: async (n) => void calls.push(`cap ${n}`),
    check_repo_path: async (path) => (tops[path] ? { ok: true, repo: tops[path], base: "trunk" } : { ok: false, problem: "Not a git repository." }),
  };
  return { w, calls, project: () => project };
}

type Row = { name: string; tool: string; args: object; calls?: string[]; nothing?: RegExp; fails?: RegExp; project?: (p: Project) => void };

const rows: Row[] = [
  { name: "moves each card in order", tool: "move_task", args: { tasks: ["c2", "c1"], column: "review" }, calls: ["move c2 review", "move c1 review"] },
  { name: "moves nothing when every card is gone", tool: "move_task", args: { tasks: ["zz"], column: "review" }, nothing: /nothing moved/ },
  { name: "edits a card that never ran", tool: "update_task", args: { id: "c1", fields: { title: "New" } }, calls: ['fields c1 {"title":"New"}'] },
  { name: "refuses a new title for a started card", tool: "update_task", args: { id: "c4", fields: { title: "New" } }, fails: /has already had a session.*Send it a message instead\.$/ },
  { name: "refuses a new body for a landed card", tool: "update_task", args: { id: "c5", fields: { body: "x" } }, fails: /It has landed, and its body is the record/ },
  { name: "refuses what a started card starts after", tool: "update_task", args: { id: "c4", fields: { startsAfter: [] } }, fails: /has already started\. Starts after cannot be changed\./ },
  { name: "takes a ticket for a started card", tool: "update_task", args: { id: "c4", fields: { ticket: "T-1" } }, calls: ['fields c4 {"ticket":"T-1"}'] },
  { name: "refuses arguments its tool would not have filed, whoever said yes", tool: "update_task", args: { id: "c1", fields: { repos: "api" } }, fails: /^invalid type: string "api", expected a sequence$/ },
  { name: "answers that a gone card was not edited", tool: "update_task", args: { id: "zz", fields: { title: "x" } }, nothing: /No card zz/ },
  { name: "places a card before the one at its position", tool: "reorder_task", args: { id: "c3", position: 1 }, calls: ["reorder c3 before c2"] },
  { name: "places a card last past the end", tool: "reorder_task", args: { id: "c2", position: 5 }, calls: ["reorder c2 before null"] },
  { name: "deletes a Backlog card", tool: "delete_task", args: { id: "c1" }, calls: ["delete c1"] },
  { name: "keeps a card that left Backlog", tool: "delete_task", args: { id: "c2" }, nothing: /no longer in Backlog/ },
  { name: "resets a card that ran", tool: "reset_task", args: { id: "c5" }, calls: ["reset c5"] },
  { name: "answers that a card that never ran was not reset", tool: "reset_task", args: { id: "c1" }, nothing: /never ran/ },
  {
    name: "sets and removes project keys, then the cap",
    tool: "update_project",
    args: { fields: { name: "Store", ticketBranch: "", assistantAllow: [], reviewRuns: "Lint", maxConcurrent: 4 } },
    calls: ["save", "cap 4"],
    project: (p) => {
      expect(p.name).toBe("Store");
      expect(p).not.toHaveProperty("ticketBranch");
      expect(p).not.toHaveProperty("assistantAllow");
      expect(p.reviewRuns).toBe("Lint");
    },
  },
  {
    name: "registers a repository by its top level, named after its folder",
    tool: "add_repo",
    args: { path: "~/docs" },
    calls: ["save"],
    project: (p) => expect(p.repos.at(-1)).toEqual({ name: "docs", path: "/home/u/docs", defaultBranch: "trunk" }),
  },
  { name: "refuses a name that would leave its folder", tool: "add_repo", args: { path: "~/docs", name: "../docs" }, fails: /not a repo name: \.\.\/docs/ },
  { name: "refuses a name already taken", tool: "add_repo", args: { path: "~/docs", name: "api" }, fails: /already called “api”/ },
  { name: "refuses a repository already registered under another spelling", tool: "add_repo", args: { path: "/src/web", name: "site" }, fails: /already registered on this project as “web”/ },
  { name: "refuses a folder inside a registered repository", tool: "add_repo", args: { path: "/src/api/sub", name: "sub" }, fails: /as “api”/ },
  { name: "passes on a path that is no repository", tool: "add_repo", args: { path: "/nowhere" }, fails: /^Not a git repository\.$/ },
  {
    name: "updates a repo's setup and moves it in the merge order",
    tool: "update_repo",
    args: { repo: "web", fields: { setup: "", defaultBranch: "dev" }, position: 1 },
    calls: ["save"],
    project: (p) => expect(p.repos.map((r) => [r.name, r.defaultBranch, r.setup])).toEqual([["web", "dev", undefined], ["api", "main", undefined]]),
  },
  { name: "answers that an unknown repo was not updated", tool: "update_repo", args: { repo: "docs", fields: { setup: "x" } }, nothing: /No repo on this project is called “docs”/ },
  { name: "refuses a repo that started cards use", tool: "remove_repo", args: { repo: "api" }, fails: /api has worktrees on it\. Take those cards to Done first\./ },
  { name: "removes a repo", tool: "remove_repo", args: { repo: "web" }, calls: ["save"], project: (p) => expect(p.repos.map((r) => r.name)).toEqual(["api"]) },
  {
    name: "replaces a button in its place",
    tool: "set_action",
    args: { action: { kind: "command", name: "Lint", command: "lint --fix" } },
    calls: ["save"],
    project: (p) => expect(p.actions).toEqual([{ kind: "command", name: "Lint", command: "lint --fix" }, { name: "Test", command: "test" }]),
  },
  {
    name: "puts a new button at its position",
    tool: "set_action",
    args: { action: { kind: "merge", name: "Ship", merge: "main" }, position: 1 },
    calls: ["save"],
    project: (p) => expect(p.actions?.map((a) => a.name)).toEqual(["Ship", "Lint", "Test"]),
  },
  { name: "deletes a button", tool: "delete_action", args: { name: "Lint" }, calls: ["save"], project: (p) => expect(p.actions?.map((a) => a.name)).toEqual(["Test"]) },
];

describe("applying a proposal", () => {
  it.each(rows)("$tool $name", async ({ tool, args, calls, nothing, fails, project }) => {
    const { w, calls: made, project: saved } = world();
    const run = apply_proposal(w, { id: "x1", tool, args: args as Record<string, unknown> });
    if (fails) {
      await expect(run).rejects.toThrow(fails);
      expect(made).toEqual([]);
      return;
    }
    const applied = await run;
    if (nothing) {
      expect(applied).toEqual({ changed: false, note: expect.stringMatching(nothing) });
      expect(made).toEqual([]);
      return;
    }
    expect(applied).toEqual({ changed: true });
    expect(made).toEqual(calls);
    project?.(saved());
  });

  it("keeps a project's only repo and says so", async () => {
    const { w } = world({ project: { id: "p1", name: "Shop", repos: [{ name: "api", path: "/src/api", defaultBranch: "main" }] }, board: { version: 2, tasks: [] } });
    expect(await apply_proposal(w, { id: "x1", tool: "remove_repo", args: { repo: "api" } })).toEqual({ changed: false, note: "api is the project's only repo, so it stays." });
  });

  it("removes the actions key with the last button", async () => {
    const { w, project } = world({ project: { id: "p1", name: "Shop", repos: [], actions: [{ name: "Lint" }] } });
    await apply_proposal(w, { id: "x1", tool: "delete_action", args: { name: "Lint" } });
    expect(project()).not.toHaveProperty("actions");
  });
});
