import { describe, expect, it } from "vitest";
import { cards_to_move, extend_range, select_column, toggle_card, type Selection } from "../../../../src/features/board/view/multi-selection";

const column = ["a", "b", "c", "d", "e"];
const other = ["x", "y"];
const sel = (selected: string | undefined, ...rest: string[]): Selection => ({ selected, rest });

describe("Cmd/Ctrl-click", () => {
  it.each([
    ["with nothing selected the card alone is selected", sel(undefined), "b", sel("b")],
    ["with the selected card in another column the card alone is selected", sel("x", "y"), "b", sel("b")],
    ["a card outside the set joins the rest", sel("b"), "d", sel("b", "d")],
    ["a card of the rest leaves it", sel("b", "d", "e"), "d", sel("b", "e")],
    ["the only card clears the selection", sel("b"), "b", sel(undefined)],
    ["the selected card hands over to the nearest remaining card", sel("c", "a", "e", "d"), "c", sel("d", "a", "e")],
    ["on a tie the earlier card is taken", sel("c", "e", "b", "d"), "c", sel("b", "e", "d")],
  ])("%s", (_, before, clicked, after) => {
    expect(toggle_card(before, clicked, column)).toEqual(after);
  });
});

describe("Shift+Arrow", () => {
  it.each([
    ["down from the selected card", sel("b"), "b", 1, ["c"], "c"],
    ["further down from the focused end", sel("b", "c"), "c", 1, ["c", "d"], "d"],
    ["back up shrinks the range", sel("b", "c", "d"), "d", -1, ["c"], "c"],
    ["up past the anchor", sel("c"), "c", -1, ["b"], "b"],
  ])("%s", (_, before, focused, step, rest, now_focused) => {
    const result = extend_range(before, focused, column, step as 1 | -1)!;
    expect(result.selection).toEqual({ selected: before.selected, rest });
    expect(result.focused).toBe(now_focused);
  });

  it("anchors on the focused card when the selected one is in another column", () => {
    expect(extend_range(sel("x"), "b", column, 1)).toEqual({ selection: sel("b", "c"), focused: "c" });
  });

  it.each([
    ["the first card upward", "a", -1],
    ["the last card downward", "e", 1],
  ])("does nothing from %s", (_, focused, step) => {
    expect(extend_range(sel(focused), focused, column, step as 1 | -1)).toBeUndefined();
  });
});

describe("Cmd/Ctrl+A and moves", () => {
  it.each([
    ["the selected card's column, keeping it selected", sel("c"), "x", sel("c", "a", "b", "d", "e")],
    ["the focused card's column when the selected one is not drawn", sel("gone"), "y", sel("y", "x")],
  ])("selects %s", (_, before, focused, after) => {
    expect(select_column(before, focused, [column, other])).toEqual(after);
  });

  it.each([
    ["a card outside the selection moves alone", sel("b", "d"), "c", ["c"]],
    ["a selected card carries every selected card of its column, in column order", sel("d", "b", "x"), "b", ["b", "d"]],
  ])("%s", (_, selection, moved, expected) => {
    expect(cards_to_move(selection, moved, column)).toEqual(expected);
  });
});
