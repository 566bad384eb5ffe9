import { describe, expect, it } from "vitest";
import {
  board_columns,
  column_after_approved,
  column_label,
  is_custom_column,
  is_late_column,
} from "../../../src/features/board/columns";
import type { CustomColumn } from "../../../src/store/projects";
import { card } from "./card-fixture";

const qa: CustomColumn = { id: "qa", name: "Needs QA", after: "review" };
const docs: CustomColumn = { id: "docs", name: "Docs", after: "review" };
const staging: CustomColumn = { id: "staging", name: "Staging", after: "approved" };
const BUILT_IN = ["backlog", "ready", "development", "review", "approved", "done"];

describe("board_columns", () => {
  it.each([
    ["no custom columns", [], [], BUILT_IN],
    [
      "custom columns after Review keep the project's order, after Approved sit before Done",
      [docs, staging, qa],
      [],
      ["backlog", "ready", "development", "review", "docs", "qa", "approved", "staging", "done"],
    ],
    [
      "a column only a card names comes just before Done, once, in board order",
      [],
      [card("1", { column: "gone" }), card("2", { column: "old" }), card("3", { column: "gone" })],
      [...BUILT_IN.slice(0, 5), "gone", "old", "done"],
    ],
    [
      "a card in a listed column adds nothing, and Done stays last",
      [qa],
      [card("1", { column: "done" }), card("2", { column: "qa" }), card("3", { column: "review" })],
      ["backlog", "ready", "development", "review", "qa", "approved", "done"],
    ],
    [
      "a custom column placed after anything else shows only while a card is in it",
      [{ id: "odd", name: "Odd", after: "backlog" as CustomColumn["after"] }],
      [],
      BUILT_IN,
    ],
  ])("%s", (_, custom, cards, expected) => {
    expect(board_columns(custom, cards)).toEqual(expected);
  });
});

describe("column names and kinds", () => {
  it.each([
    ["review", "Review", false, false],
    ["approved", "Approved", false, true],
    ["done", "Done", false, true],
    ["qa", "Needs QA", true, true],
    ["vanished", "vanished", true, true],
    ["constructor", "constructor", true, true],
  ])("%s reads %j, custom %s, late %s", (id, label, custom, late) => {
    expect(column_label(id, [qa, staging])).toBe(label);
    expect(is_custom_column(id)).toBe(custom);
    expect(is_late_column(id)).toBe(late);
  });

  it.each([
    [[], "done"],
    [[qa], "done"],
    [[qa, staging, { ...staging, id: "later" }], "staging"],
  ])("the column after Approved of %j is %s", (columns, expected) => {
    expect(column_after_approved({ columns })).toBe(expected);
  });

  it("takes Done after Approved for a project without columns", () => {
    expect(column_after_approved({})).toBe("done");
  });
});
