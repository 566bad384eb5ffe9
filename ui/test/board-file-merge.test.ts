import { describe, expect, it } from "vitest";
import { merge_boards, type BoardClash } from "../src/store/board-file-merge";
import type { Board, Task } from "../src/store/board-types";

/** A card with only what a case looks at. */
const c = (id: string, fields: Partial<Task> = {}): Task => ({ id, title: id, column: "backlog", ...fields }) as Task;
const board = (cards: Task[], fields: Partial<Board> = {}): Board => ({ version: 2, tasks: cards, ...fields });

const A = c("a"),
  B = c("b"),
  C = c("c");

/** base, this window's board, the file as another writer left it; the board written, the clashes named. */
const CASES: [string, Board, Board, Board, Board, BoardClash[]][] = [
  ["a card another writer appended stays beside this window's change", board([A]), board([c("a", { column: "ready" })]), board([A, B]), board([c("a", { column: "ready" }), B]), []],
  ["cards both appended are both kept, this window's last", board([A]), board([A, B]), board([A, C]), board([A, C, B]), []],
  ["a card this window put first stays first", board([A]), board([B, A]), board([A, C]), board([B, A, C]), []],
  ["different keys of one card are both kept", board([A]), board([c("a", { column: "ready" })]), board([c("a", { title: "T" })]), board([c("a", { title: "T", column: "ready" })]), []],
  ["the same key changed both ways keeps this window's value", board([A]), board([c("a", { column: "ready" })]), board([c("a", { column: "done" })]), board([c("a", { column: "ready" })]), [{ card: "a", key: "column" }]],
  ["the same change made by both is no clash", board([A]), board([c("a", { column: "ready" })]), board([c("a", { column: "ready" })]), board([c("a", { column: "ready" })]), []],
  ["a card another writer removed goes when this window left it alone", board([A, B]), board([A, c("b", { title: "x" })]), board([B]), board([c("b", { title: "x" })]), []],
  ["a card another writer removed stays when this window changed it", board([A]), board([c("a", { column: "ready" })]), board([]), board([c("a", { column: "ready" })]), [{ card: "a", key: "" }]],
  ["a card this window removed goes, though another writer changed it", board([A, B]), board([B]), board([c("a", { column: "done" }), B]), board([B]), [{ card: "a", key: "" }]],
  [
    "objects merge key by key, to the clashing value",
    board([c("a", { ranByAction: { lint: { api: { startedAt: 1 } } } })]),
    board([c("a", { ranByAction: { lint: { api: { startedAt: 2 } }, test: { api: { startedAt: 3 } } } })]),
    board([c("a", { ranByAction: { lint: { api: { startedAt: 4 } }, build: { web: { startedAt: 5 } } } })]),
    board([c("a", { ranByAction: { lint: { api: { startedAt: 2 } }, build: { web: { startedAt: 5 } }, test: { api: { startedAt: 3 } } } })]),
    [{ card: "a", key: "ranByAction.lint.api.startedAt" }],
  ],
  [
    "keys around the cards merge as a card's do",
    board([A], { assistant: { consumedEvents: 1 } }),
    board([A], { assistant: { consumedEvents: 2 }, dockOpen: true }),
    board([A], { assistant: { consumedEvents: 3 }, boardWidth: 900 }),
    board([A], { assistant: { consumedEvents: 2 }, boardWidth: 900, dockOpen: true }),
    [{ key: "assistant.consumedEvents" }],
  ],
  ["this window's move keeps its order, another writer's new card at the end", board([A, B]), board([B, A]), board([A, B, C]), board([B, A, C]), []],
  ["another writer's move keeps its order under this window's change", board([A, B]), board([A, c("b", { column: "ready" })]), board([B, A]), board([c("b", { column: "ready" }), A]), []],
];

describe("merge_boards", () => {
  it.each(CASES)("%s", (_name, base, ours, theirs, written, clashes) => {
    const merged = merge_boards(base, ours, theirs);
    expect(merged.board).toEqual(written);
    expect(merged.clashes).toEqual(clashes);
  });

  it("keeps the file's key order and puts this window's new keys after it", () => {
    const base = board([c("a")]);
    const ours = board([{ ...c("a"), stopped: true }], { dockOpen: true });
    const theirs = board([{ ...c("a"), port: 14200 }], { boardWidth: 900 });
    const { board: written } = merge_boards(base, ours, theirs);
    expect(Object.keys(written)).toEqual(["version", "tasks", "boardWidth", "dockOpen"]);
    expect(Object.keys(written.tasks[0])).toEqual(["id", "title", "column", "port", "stopped"]);
  });

  it("answers this window's board itself when nobody else changed the file", () => {
    const base = board([A, B]);
    const ours = board([A, c("b", { column: "ready" })]);
    expect(merge_boards(base, ours, JSON.parse(JSON.stringify(base))).board).toBe(ours);
  });
});
