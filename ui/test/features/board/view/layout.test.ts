import { describe, expect, it } from "vitest";
import { board_minimum, board_pane_floor, collapse_columns, drop_before, dragged_width } from "../../../../src/features/board/view/layout";

const BUILT_IN = ["backlog", "ready", "development", "review", "approved", "done"];
const full = Object.fromEntries(BUILT_IN.map((column) => [column, 2]));

describe("collapse_columns", () => {
  it.each([
    ["an unmeasured strip", BUILT_IN, undefined, full, []],
    ["a strip wide enough for every column", BUILT_IN, 6 * 132, full, []],
    // Empty columns go first, in board order, and only as many as needed.
    ["one column too narrow, two empty", BUILT_IN, 5 * 132 + 44, { ...full, ready: 0, approved: 0 }, ["ready"]],
    ["two too narrow, two empty", BUILT_IN, 4 * 132 + 2 * 44, { ...full, ready: 0, approved: 0 }, ["ready", "approved"]],
    // Then Done, the custom columns, Backlog, Ready, Approved, Review; Development last.
    ["full columns give way from Done", BUILT_IN, 4 * 132 + 2 * 44, full, ["done", "backlog"]],
    ["custom columns give way after Done", [...BUILT_IN.slice(0, 5), "qa", "done"], 5 * 132 + 2 * 44, { ...full, qa: 1 }, ["done", "qa"]],
    ["everything but Development", BUILT_IN, 132 + 5 * 44, full, ["done", "backlog", "ready", "approved", "review"]],
    ["a strip too narrow for anything", BUILT_IN, 10, full, BUILT_IN],
  ])("%s", (_, order, width, counts, expected) => {
    expect([...collapse_columns(order, width, counts)].sort()).toEqual([...expected].sort());
  });
});

describe("drop_before", () => {
  // Three cards whose middles are at 50, 150 and 250.
  const cards = [
    { id: "a", middle: 50 },
    { id: "b", middle: 150 },
    { id: "c", middle: 250 },
  ];
  it.each([
    ["above the first card's middle", 10, undefined, "a"],
    ["between the first and the second middle", 100, undefined, "b"],
    ["exactly on a middle: the next card", 150, undefined, "c"],
    ["below the last card's middle: the end", 300, undefined, null],
    ["over the dragged card itself: the card after it", 100, "b", "c"],
    ["above the dragged card: before the card it follows", 40, "b", "a"],
    ["past the dragged last card: the end", 240, "c", null],
  ])("%s", (_, y, dragged, expected) => {
    expect(drop_before(cards, y, dragged)).toBe(expected);
  });
});

describe("board width", () => {
  it("the board minimum is 44 px a column", () => {
    expect(board_minimum(6)).toBe(264);
  });

  it.each([
    ["300 px for a board of few columns", 6, 300],
    ["the board minimum for a board of many", 8, 352],
  ])("the board pane's floor is %s", (_, columns, floor) => {
    expect(board_pane_floor(columns)).toBe(floor);
  });

  const row = { left: 100, width: 1200 };
  it.each([
    ["follows the pointer from the row's left edge", 700.4, 600],
    ["stops at the floor", 120, 300],
    ["leaves the card pane 300 px beside the divider's 1 px", 1390, 899],
  ])("%s", (_, x, expected) => {
    expect(dragged_width(x, row, 300)).toBe(expected);
  });
});
