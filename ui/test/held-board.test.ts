import * as fs from "node:fs";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import type { BoardClash } from "../src/store/board-file-merge";
import type { Board, Task } from "../src/store/board-types";
import { Boards } from "../src/store/board";
import { HeldBoard } from "../src/store/held-board";
import { StateRoot } from "../src/store/root";
import { list, read_text, use_fixture, write_text } from "./fixture";

const f = use_fixture();
const P = "p1";
const board_path = () => path.join(f.root, "projects", P, "board.json");
const card = (id: string, fields: Partial<Task> = {}): Task =>
  ({ id, title: `card ${id}`, body: "", column: "backlog", createdAt: "2026-01-01T00:00:00Z", repos: ["api"], baseByRepo: { api: "main" }, ...fields }) as Task;
const on_disk = async (): Promise<Board> => JSON.parse(await read_text(board_path()));
const ids = (board: Board) => board.tasks.map((one) => one.id);

/** The window's board, read from the file as a project's opening reads it, and what it redrew. */
async function held_on(cards: Task[]): Promise<{ held: HeldBoard; shown: Board[]; clashes: BoardClash[][] }> {
  await write_text(board_path(), JSON.stringify({ version: 2, tasks: cards }));
  const boards = f.store.boards;
  const stored = await boards.read_board(P);
  const held = new HeldBoard(P, stored.board, stored);
  const shown: Board[] = [];
  const clashes: BoardClash[][] = [];
  held.connect(boards, (board) => shown.push(board));
  boards.on_clashes = (_project, found) => clashes.push(found);
  return { held, shown, clashes };
}

const with_card = (board: Board, added: Task): Board => ({ ...board, tasks: [...board.tasks, added] });
const patched = (board: Board, id: string, fields: Partial<Task>): Board => ({
  ...board,
  tasks: board.tasks.map((one) => (one.id === id ? { ...one, ...fields } : one)),
});

describe("a board held by a window", () => {
  it("keeps a card another instance filed on the same state root, and shows it", async () => {
    const { held, shown } = await held_on([card("a")]);
    const other_instance = new Boards(new StateRoot(f.root));
    await other_instance.update_board(P, (board) => with_card(board, card("b")));

    await held.change(patched(held.board, "a", { column: "ready" }));

    expect((await on_disk()).tasks.map((one) => [one.id, one.column])).toEqual([
      ["a", "ready"],
      ["b", "backlog"],
    ]);
    expect(ids(held.board)).toEqual(["a", "b"]);
    expect(ids(shown.at(-1)!)).toEqual(["a", "b"]);
  });

  it("keeps a card appended to the file by hand, and reports a card both changed", async () => {
    const { held, clashes } = await held_on([card("a")]);
    const by_hand = await on_disk();
    await write_text(board_path(), JSON.stringify({ ...by_hand, tasks: [{ ...by_hand.tasks[0], title: "Edited" }, card("h")] }, null, 4));

    await held.change(patched(held.board, "a", { title: "Mine" }));

    expect((await on_disk()).tasks.map((one) => [one.id, one.title])).toEqual([
      ["a", "Mine"],
      ["h", "card h"],
    ]);
    expect(clashes).toEqual([[{ card: "a", key: "title" }]]);
  });

  it("merges again when the file is replaced between its read and its write", async () => {
    const { held } = await held_on([card("a")]);
    let raced = false;
    f.bridge.fail = (cmd) => {
      if (cmd !== "plugin:fs|replace_text_file" || raced) return undefined;
      raced = true;
      fs.writeFileSync(board_path(), JSON.stringify({ version: 2, tasks: [card("a"), card("r")] }));
      return undefined;
    };

    await held.change(with_card(held.board, card("n")));

    expect(ids(await on_disk())).toEqual(["a", "r", "n"]);
    expect(ids(held.board)).toEqual(["a", "r", "n"]);
  });

  it("takes back a change whose write failed, with those made meanwhile, so no later write saves them", async () => {
    const { held, shown } = await held_on([card("a")]);
    f.bridge.fail = (cmd) => (cmd === "plugin:fs|replace_text_file" ? "No space left on device (os error 28)" : undefined);
    const filed = held.change(with_card(held.board, card("f")));
    const meanwhile = held.change(patched(held.board, "a", { column: "ready" }));
    await expect(filed).rejects.toThrow("No space left on device");
    await expect(meanwhile).rejects.toThrow("No space left on device");
    expect(ids(held.board)).toEqual(["a"]);
    expect(shown.at(-1)!.tasks[0].column).toBe("backlog");

    f.bridge.fail = () => undefined;
    await held.change(patched(held.board, "a", { title: "Later" }));
    expect((await on_disk()).tasks.map((one) => [one.id, one.column, one.title])).toEqual([["a", "backlog", "Later"]]);
    expect(await list(path.dirname(board_path()))).toEqual(["board.json"]);
  });
});
