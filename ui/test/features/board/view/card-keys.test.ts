import { describe, expect, it } from "vitest";
import { card_key_intent, focus_target, needs_second_press, neighbour_column, reorder_place } from "../../../../src/features/board/view/card-keys";

const press = (key: string, mods: Partial<Record<"metaKey" | "ctrlKey" | "shiftKey" | "altKey", boolean>> = {}) => ({
  key,
  metaKey: false,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

describe("the key table", () => {
  it.each([
    ["Enter", press("Enter"), { kind: "open" }],
    ["ArrowUp", press("ArrowUp"), { kind: "focus", direction: "up" }],
    ["ArrowRight", press("ArrowRight"), { kind: "focus", direction: "right" }],
    ["Shift+ArrowDown", press("ArrowDown", { shiftKey: true }), { kind: "extend", step: 1 }],
    ["Shift+ArrowLeft", press("ArrowLeft", { shiftKey: true }), undefined],
    ["Ctrl+ArrowUp", press("ArrowUp", { ctrlKey: true }), { kind: "reorder", step: -1 }],
    ["Meta+ArrowDown", press("ArrowDown", { metaKey: true }), { kind: "reorder", step: 1 }],
    ["Ctrl+ArrowLeft", press("ArrowLeft", { ctrlKey: true }), { kind: "move", step: -1 }],
    ["Meta+ArrowRight", press("ArrowRight", { metaKey: true }), { kind: "move", step: 1 }],
    ["Ctrl+A", press("a", { ctrlKey: true }), { kind: "select_column" }],
    ["Alt+ArrowUp", press("ArrowUp", { altKey: true }), undefined],
    ["Alt+Ctrl+ArrowRight", press("ArrowRight", { altKey: true, ctrlKey: true }), undefined],
    ["a letter", press("a"), undefined],
  ])("%s", (_, facts, intent) => {
    expect(card_key_intent(facts)).toEqual(intent);
  });
});

describe("focus, reorder and move targets", () => {
  const columns = [["a1", "a2", "a3"], [], ["c1"], ["d1", "d2"]];
  it.each([
    ["up", "a2", "up", "a1"],
    ["up from the first card", "a1", "up", undefined],
    ["down", "a2", "down", "a3"],
    ["right skips the empty column, taking the last when the index is past it", "a3", "right", "c1"],
    ["right at the same index", "c1", "right", "d1"],
    ["left at the same index", "d2", "left", "c1"],
    ["left from the first column", "a1", "left", undefined],
  ])("%s", (_, card, direction, target) => {
    expect(focus_target(columns, card, direction as "up")).toBe(target);
  });

  const column = ["a", "b", "c", "d"];
  it.each([
    ["up: before the card above", "c", -1, "b"],
    ["up from the first card: nothing", "a", -1, "none"],
    ["down: before the card two below", "a", 1, "c"],
    ["down from the one before last: the end", "c", 1, null],
    ["down from the last card: nothing", "d", 1, "none"],
  ])("%s", (_, card, step, place) => {
    expect(reorder_place(column, card, step as 1 | -1)).toBe(place);
  });

  it("moves go to the neighbouring column in board order", () => {
    const order = ["backlog", "ready", "development"];
    expect([neighbour_column(order, "ready", -1), neighbour_column(order, "ready", 1), neighbour_column(order, "development", 1)]).toEqual([
      "backlog",
      "development",
      undefined,
    ]);
  });

  it.each([
    ["a single card into Ready from Backlog without a session", "backlog", "ready", false, false, true],
    ["a single card into Development from Ready without a session", "ready", "development", false, false, true],
    ["a card with a live session", "review", "development", true, false, false],
    ["several cards", "backlog", "ready", false, true, false],
    ["into Review", "development", "review", false, false, false],
  ])("%s: second press %s", (_, from, to, session, several, twice) => {
    expect(needs_second_press(from, to, session, several)).toBe(twice);
  });
});
