import { describe, expect, it } from "vitest";
import { fill_ran_at } from "../../../src/features/board/ran-at";
import type { Board, Task } from "../../../src/store/board-types";
import { card } from "./card-fixture";

const ACTED = "2026-02-01T00:00:00.000Z";
const CREATED = "2026-01-01T00:00:00.000Z";

describe("fill_ran_at", () => {
  it.each<[string, Partial<Task>, boolean, string | undefined]>([
    ["a started card takes its last act", { started: true, lastActedAt: ACTED }, false, ACTED],
    ["a started card without one takes its creation", { started: true }, false, CREATED],
    ["a card with a branch and a log", { branch: "varnok/1-x", lastActedAt: ACTED }, true, ACTED],
    ["a card with a branch and no log", { branch: "varnok/1-x" }, false, undefined],
    ["a card with a log and no branch", {}, true, undefined],
    ["a card that has its ranAt keeps it", { started: true, ranAt: "2025-12-31T00:00:00.000Z" }, true, "2025-12-31T00:00:00.000Z"],
  ])("%s", (_, fields, has_log, expected) => {
    const board: Board = { version: 2, tasks: [card("11111111", fields)] };
    const result = fill_ran_at(board, new Set(has_log ? ["11111111"] : []));
    expect(result.board.tasks[0].ranAt).toBe(expected);
    expect(result.changed).toBe(expected !== undefined && !fields.ranAt);
  });

  it("answers the same board when nothing changed, and leaves the given board alone otherwise", () => {
    const quiet: Board = { version: 2, tasks: [card("1")] };
    expect(fill_ran_at(quiet, new Set()).board).toBe(quiet);
    const old: Board = { version: 2, tasks: [card("1", { started: true }), card("2")], port: 14200 };
    const { board } = fill_ran_at(old, new Set());
    expect(old.tasks[0].ranAt).toBeUndefined();
    expect(board.port).toBe(14200);
    expect(board.tasks[1]).toBe(old.tasks[1]);
  });
});
