import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { write_atomic } from "../src/store/atomic";
import { board_with_assistant_session, board_with_card, Boards } from "../src/store/board";
import type { Board, Task } from "../src/store/board-types";
import { StateRoot } from "../src/store/root";
import { list, read_text, use_fixture, write_text } from "./fixture";

const f = use_fixture();
const boards = () => f.store.boards;
const board_path = (project: string) => path.join(f.root, "projects", project, "board.json");
const card = (id: string): Task => ({
  id,
  title: "t",
  body: "",
  column: "backlog",
  createdAt: "2026-01-01T00:00:00Z",
  repos: ["api"],
  baseByRepo: { api: "main" },
});

describe("board file", () => {
  it("loads a missing board as version 2 without cards, and saves exactly that", async () => {
    const board = await boards().load_board("p1");
    expect(board).toEqual({ version: 2, tasks: [] });
    await boards().save_board("p1", board);
    expect(await read_text(board_path("p1"))).toBe('{\n  "version": 2,\n  "tasks": []\n}\n');
  });

  it("drops a legacy maxConcurrent and puts version and tasks first", async () => {
    await write_text(board_path("p1"), '{"port": 14200, "maxConcurrent": 4, "tasks": [], "version": 2}');
    const board = await boards().load_board("p1");
    expect(Object.keys(board)).toEqual(["version", "tasks", "port"]);
    await boards().save_board("p1", board);
    expect(JSON.parse(await read_text(board_path("p1")))).toEqual({ version: 2, tasks: [], port: 14200 });
  });

  it("keeps each window's cache to itself", async () => {
    const other_window = new Boards(new StateRoot(f.root));
    await other_window.save_board("p1", { version: 2, tasks: [card("c1")] });
    expect(boards().cached_board("p1")).toBeUndefined();
    expect((await boards().load_board("p1")).tasks.map((t) => t.id)).toEqual(["c1"]);
  });

  it("writes in call order; a failed write fails only its own caller", async () => {
    let failures = 1;
    f.bridge.fail = (cmd) => (cmd === "plugin:fs|replace_text_file" && failures-- > 0 ? "disk full" : undefined);
    const first = boards().save_board("p1", { version: 2, tasks: [card("c1")] });
    const second = boards().save_board("p2", { version: 2, tasks: [card("c2")] });
    const third = boards().save_board("p1", { version: 2, tasks: [card("c3")] });
    await expect(first).rejects.toThrow("disk full");
    await second;
    await third;
    expect(JSON.parse(await read_text(board_path("p1"))).tasks[0].id).toBe("c3");
    expect(JSON.parse(await read_text(board_path("p2"))).tasks[0].id).toBe("c2");
    const writes = f.bridge.calls.filter((c) => c.cmd === "plugin:fs|replace_text_file").map((c) => path.basename(path.dirname(c.args.path)));
    expect(writes).toEqual(["p1", "p2", "p1"]);
  });

  it("writes the board as it was when saved, not as later changed", async () => {
    const board: Board = { version: 2, tasks: [card("c1")] };
    const saved = boards().save_board("p1", board);
    board.tasks.push(card("c2"));
    await saved;
    expect(JSON.parse(await read_text(board_path("p1"))).tasks).toHaveLength(1);
  });

  it("keeps the last saved board per project, shown without selected", async () => {
    expect(boards().cached_board("p1")).toBeUndefined();
    await boards().save_board("p1", board_with_card({ version: 2, tasks: [] }, card("c1")));
    expect(boards().cached_board("p1")).toEqual({ version: 2, tasks: [card("c1")] });
  });

  it("keeps a board's file as its first picture, quietly, leaving the problems to the opening's read and creating nothing", async () => {
    const reported: string[] = [];
    boards().report_problem = (text) => reported.push(text);
    await write_text(board_path("p1"), JSON.stringify({ version: 2, tasks: [card("c1"), { ...card("c2"), repos: "api" }], selected: "c1" }));
    await boards().keep_first_picture("p1");
    const picture = boards().cached_board("p1")!;
    expect([picture.selected, picture.tasks.map((t) => [t.id, t.repos])]).toEqual([undefined, [["c1", ["api"]], ["c2", []]]]);
    expect(reported).toEqual([]);
    await boards().load_board("p1");
    expect(reported).toHaveLength(1);
    await boards().keep_first_picture("gone");
    expect(boards().cached_board("gone")).toBeUndefined();
    expect(await list(path.join(f.root, "projects"))).toEqual(["p1"]);
  });

  it("keeps a board this window saved over the file's as the picture", async () => {
    await boards().save_board("p1", { version: 2, tasks: [card("c1")] });
    await write_text(board_path("p1"), JSON.stringify({ version: 2, tasks: [card("c9")] }));
    await boards().keep_first_picture("p1");
    expect(boards().cached_board("p1")?.tasks.map((t) => t.id)).toEqual(["c1"]);
  });

  it("knows the file's version of each read and write, and none while a write of that project waits or runs", async () => {
    const version_now = async (project: string) => (await f.bridge.invoke("plugin:fs|read_text_file_versioned", { path: board_path(project) }) as { version: string }).version;
    expect(boards().known_version("p1")).toBeUndefined();
    await write_text(board_path("p1"), JSON.stringify({ version: 2, tasks: [card("c1")] }));
    await boards().keep_first_picture("p1");
    expect(boards().known_version("p1")).toBe(await version_now("p1"));
    await boards().read_board("p2");
    expect(boards().known_version("p2")).toBe("");
    const queued = [boards().save_board("p2", { version: 2, tasks: [card("c2")] }), boards().save_board("p1", { version: 2, tasks: [card("c3")] })];
    expect([boards().known_version("p1"), boards().known_version("p2")]).toEqual([undefined, undefined]);
    await queued[0];
    expect([boards().known_version("p1"), boards().known_version("p2")]).toEqual([undefined, await version_now("p2")]);
    await queued[1];
    expect(boards().known_version("p1")).toBe(await version_now("p1"));
    f.bridge.fail = (cmd) => (cmd === "plugin:fs|replace_text_file" ? "disk full" : undefined);
    const before = boards().known_version("p1");
    await expect(boards().save_board("p1", { version: 2, tasks: [] })).rejects.toThrow("disk full");
    expect(boards().known_version("p1")).toBe(before);
  });

  it("changes another project's board after the saves already queued for it", async () => {
    const queued = boards().save_board("p2", { version: 2, tasks: [card("c1")], dockOpen: true });
    const updated = boards().save_assistant_session("p2", "codex", "s-9");
    await Promise.all([queued, updated]);
    expect(JSON.parse(await read_text(board_path("p2")))).toEqual({
      version: 2,
      tasks: [card("c1")],
      dockOpen: true,
      assistant: { codexSessionId: "s-9" },
    });
    await boards().update_board("p2", (b) => board_with_assistant_session(b, "codex"));
    expect(JSON.parse(await read_text(board_path("p2"))).assistant).toEqual({});
  });

  it("sets and removes assistant session ids by agent", () => {
    const board: Board = { version: 2, tasks: [], assistant: { auto: true, claudeSessionId: "a" } };
    expect(board_with_assistant_session(board, "claude", "b").assistant).toEqual({ auto: true, claudeSessionId: "b" });
    expect(board_with_assistant_session(board, "claude").assistant).toEqual({ auto: true });
    expect(board_with_assistant_session(board, "codex", "x").assistant).toEqual({ auto: true, claudeSessionId: "a", codexSessionId: "x" });
  });
});

describe("write_atomic", () => {
  it("keeps the old file and leaves nothing beside it when the replacement fails", async () => {
    const file = path.join(f.root, "x.json");
    await write_text(file, "old");
    f.bridge.fail = (cmd) => (cmd === "plugin:fs|replace_text_file" ? "refused" : undefined);
    await expect(write_atomic(file, "new")).rejects.toThrow("refused");
    expect(await read_text(file)).toBe("old");
    expect(await list(f.root)).toEqual(["x.json"]);
    f.bridge.fail = () => undefined;
    await write_atomic(file, "new");
    expect(await read_text(file)).toBe("new");
    expect(await list(f.root)).toEqual(["x.json"]);
  });
});
