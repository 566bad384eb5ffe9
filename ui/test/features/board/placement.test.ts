import { describe, expect, it } from "vitest";
import type { LiveTaskState } from "../../../src/features/board/live/live-record";
import { card_matches, development_order, place_task, same_order } from "../../../src/features/board/placement";
import { card, ids } from "./card-fixture";

// Board order: a1 (ready), b1 (dev), a2 (ready), b2 (dev), c1 (review).
const board = [
  card("a1", { column: "ready" }),
  card("b1", { column: "development" }),
  card("a2", { column: "ready" }),
  card("b2", { column: "development" }),
  card("c1", { column: "review" }),
];
const moved = (id: string, column: string) => ({ ...board.find((one) => one.id === id)!, column });

describe("place_task", () => {
  it.each([
    ["before a card of its new column", moved("a1", "development"), "b2", ["b1", "a2", "a1", "b2", "c1"]],
    ["before the first card of its column", moved("b2", "development"), "b1", ["a1", "b2", "b1", "a2", "c1"]],
    ["before itself: after the column's last card", moved("b2", "development"), "b2", ["a1", "b1", "b2", "a2", "c1"]],
    ["before a card of another column: after the column's last card", moved("c1", "ready"), "b1", ["a1", "b1", "a2", "c1", "b2"]],
    ["without a place: after the column's last card", moved("a1", "development"), null, ["b1", "a2", "b2", "a1", "c1"]],
    ["into an empty column: at the end of the list", moved("a1", "done"), null, ["b1", "a2", "b2", "c1", "a1"]],
    ["before an unknown id: after the column's last card", moved("c1", "ready"), "zz", ["a1", "b1", "a2", "c1", "b2"]],
  ])("%s", (_, placed, before, expected) => {
    const result = place_task(board, placed, before);
    expect(ids(result)).toEqual(expected);
    expect(result.find((one) => one.id === placed.id)).toBe(placed);
  });

  it.each([
    ["the only card of its column, placed again", moved("c1", "review"), null, true],
    // b1 takes b2's place in the whole list, so it moves past a2 though its column reads the same.
    ["a card put before the next card of its column", moved("b1", "development"), "b2", false],
    ["a card placed at its own index by a card of its column", moved("a1", "ready"), "a2", false],
    ["a card put before an earlier card", moved("a2", "ready"), "a1", false],
  ])("%s: same order %4$s", (_, placed, before, same) => {
    expect(same_order(place_task(board, placed, before), board)).toBe(same);
  });

  it("tells lists of different lengths apart", () => {
    expect(same_order(board.slice(1), board)).toBe(false);
  });
});

describe("development_order", () => {
  const dev = [card("1"), card("2"), card("3"), card("4"), card("5")];
  it.each<[string, Record<string, LiveTaskState>, string[]]>([
    ["no live records: board order", {}, ["1", "2", "3", "4", "5"]],
    [
      "waiting and blocked first, each group in board order",
      { "2": { sub: "working" }, "3": { sub: "blocked" }, "4": { sub: "idle" }, "5": { sub: "waiting" } },
      ["3", "5", "1", "2", "4"],
    ],
    ["a gone agent is no waiting one", { "1": { sub: "gone" }, "2": { session: true } }, ["1", "2", "3", "4", "5"]],
  ])("%s", (_, live, expected) => {
    expect(ids(development_order(dev, live))).toEqual(expected);
  });
});

describe("card_matches", () => {
  const one = card("1a2b3c4d", { title: "Fix Login", body: "The form breaks on Safari", ticket: "SHOP-42" });
  it.each([
    ["", true],
    ["   ", true],
    ["login", true],
    ["  SAFARI ", true],
    ["shop-4", true],
    ["2b3c", true],
    ["checkout", false],
  ])("%j matches: %s", (query, expected) => {
    expect(card_matches(one, query)).toBe(expected);
  });

  it("reads an absent ticket as empty", () => {
    expect(card_matches(card("00000000", { title: "x" }), "undefined")).toBe(false);
  });
});
