import { describe, expect, it } from "vitest";
import { next_free_port } from "../../../src/features/board/ports";
import type { Board } from "../../../src/store/board-types";
import { card } from "./card-fixture";

const board = (board_port: number | undefined, card_ports: (number | undefined)[]): Board => ({
  version: 2,
  tasks: card_ports.map((port, i) => card(String(i), port === undefined ? {} : { port })),
  ...(board_port === undefined ? {} : { port: board_port }),
});

describe("next_free_port", () => {
  it.each([
    ["an empty board", board(undefined, []), 14200],
    ["the lowest port no card holds, whatever the column", board(undefined, [14201, 14200, undefined]), 14202],
    ["a gap left by a reset card", board(undefined, [14200, 14202]), 14201],
    ["the board's own port counts as held", board(14200, [14201]), 14202],
    ["ports outside the range hold nothing", board(80, [14199, 15000]), 14200],
  ])("%s gives %i", (_, given, expected) => {
    expect(next_free_port(given)).toBe(expected);
  });

  it("gives the last port when every other is held, and fails when all are", () => {
    const all = Array.from({ length: 800 }, (_, i) => 14200 + i);
    expect(next_free_port(board(undefined, all.slice(0, 799)))).toBe(14999);
    expect(() => next_free_port(board(14999, all.slice(0, 799)))).toThrow(
      new Error("Every port from 14200 to 14999 is held on this board."),
    );
  });
});
