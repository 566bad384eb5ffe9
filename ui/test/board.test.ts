import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { write_atomic } from "../src/store/atomic";
import {
  board_with_assistant_session,
  board_with_card,
  cached_board,
  load_board,
  save_assistant_session,
  save_board,
  update_board,
} from "../src/store/board";
import type { Board, Task } from "../src/store/board-types";
import { set_current_project } from "../src/store/root";
import { list, read_text, use_fixture, write_text } from "./fixture";

const f = use_fixture();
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
    const board = await load_board("p1");
    expect(board).toEqual({ version: 2, tasks: [] });
    await save_board(board, "p1");
    expect(await read_text(board_path("p1"))).toBe('{\n  "version": 2,\n  "tasks": []\n}\n');
  });

  it("drops a legacy maxConcurrent and puts version and tasks first", async () => {
    await write_text(board_path("p1"), '{"port": 14200, "maxConcurrent": 4, "tasks": [], "version": 2}');
    const board = await load_board("p1");
    expect(Object.keys(board)).toEqual(["version", "tasks", "port"]);
    await save_board(board, "p1");
    expect(JSON.parse(await read_text(board_path("p1")))).toEqual({ version: 2, tasks: [], port: 14200 });
  });

  it("uses the open project by default and fails without one", async () => {
    await expect(load_board()).rejects.toThrow("No project is open.");
    await expect(save_board({ version: 2, tasks: [] })).rejects.toThrow("No project is open.");
    set_current_project("p3");
    await save_board({ version: 2, tasks: [card("c1")] });
    expect((await load_board()).tasks.map((t) => t.id)).toEqual(["c1"]);
  });

  it("writes in call order; a failed write fails only its own caller", async () => {
    let failures = 1;
    f.bridge.fail = (cmd) => (cmd === "plugin:fs|rename" && failures-- > 0 ? "disk full" : undefined);
    const first = save_board({ version: 2, tasks: [card("c1")] }, "p1");
    const second = save_board({ version: 2, tasks: [card("c2")] }, "p2");
    const third = save_board({ version: 2, tasks: [card("c3")] }, "p1");
    await expect(first).rejects.toThrow("disk full");
    await second;
    await third;
    expect(JSON.parse(await read_text(board_path("p1"))).tasks[0].id).toBe("c3");
    expect(JSON.parse(await read_text(board_path("p2"))).tasks[0].id).toBe("c2");
    const renames = f.bridge.calls.filter((c) => c.cmd === "plugin:fs|rename").map((c) => path.basename(path.dirname(c.args.newPath)));
    expect(renames).toEqual(["p1", "p2", "p1"]);
  });

  it("writes the board as it was when saved, not as later changed", async () => {
    const board: Board = { version: 2, tasks: [card("c1")] };
    const saved = save_board(board, "p1");
    board.tasks.push(card("c2"));
    await saved;
    expect(JSON.parse(await read_text(board_path("p1"))).tasks).toHaveLength(1);
  });

  it("keeps the last saved board per project, shown without selected", async () => {
    expect(cached_board("p1")).toBeUndefined();
    await save_board(board_with_card({ version: 2, tasks: [] }, card("c1")), "p1");
    expect(cached_board("p1")).toEqual({ version: 2, tasks: [card("c1")] });
  });

  it("changes another project's board after the saves already queued for it", async () => {
    const queued = save_board({ version: 2, tasks: [card("c1")], dockOpen: true }, "p2");
    const updated = save_assistant_session("p2", "codex", "s-9");
    await Promise.all([queued, updated]);
    expect(JSON.parse(await read_text(board_path("p2")))).toEqual({
      version: 2,
      tasks: [card("c1")],
      dockOpen: true,
      assistant: { codexSessionId: "s-9" },
    });
    await update_board("p2", (b) => board_with_assistant_session(b, "codex"));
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
  it.each(["plugin:fs|rename", "plugin:fs|write_text_file"])("keeps the old file and leaves no .tmp when %s fails", async (failing) => {
    const file = path.join(f.root, "x.json");
    await write_text(file, "old");
    f.bridge.fail = (cmd) => (cmd === failing ? "refused" : undefined);
    if (failing === "plugin:fs|write_text_file") {
      // A write that fails part-way leaves a partial temporary file behind it.
      f.bridge.commands["plugin:fs|write_text_file"] = async (a) => {
        await write_text(a.path, "par");
        throw new Error("refused");
      };
      f.bridge.fail = () => undefined;
    }
    await expect(write_atomic(file, "new")).rejects.toThrow("refused");
    expect(await read_text(file)).toBe("old");
    expect(await list(f.root)).toEqual(["x.json"]);
  });
});
