import { describe, expect, it } from "vitest";
import { choose_run } from "../../../../src/features/settings/config/action-edits";
import {
  add_column,
  add_column_hint,
  column_drop_slot,
  drop_column,
  follow_board_columns,
  given_column_ids,
  id_chip,
  removal,
  sheet_board_columns,
  type DropTarget,
} from "../../../../src/features/settings/config/column-list";
import { open_draft, type DraftColumn } from "../../../../src/features/settings/config/draft";
import type { Project } from "../../../../src/store/projects";

const column = (id: string, name: string, after: DraftColumn["after"] = "review"): DraftColumn => ({ id, name, after });

describe("ids of the columns", () => {
  it.each<[string, DraftColumn[], string[]]>([
    ["a stored column keeps its id whatever its name", [column("on-test", "QA")], ["on-test"]],
    ["a new column named Review", [column("", "Review")], ["review-2"]],
    ["a new column named Project", [column("", " Project ")], ["project-2"]],
    ["a new column named like one in the other slot", [column("in-pr", "In PR", "approved"), column("", "in pr")], ["in-pr", "in-pr-2"]],
    ["two new columns with one name", [column("", "QA"), column("", "QA", "approved")], ["qa", "qa-2"]],
    ["a new column without a name", [column("", "  ")], ["column"]],
  ])("%s", (_name, columns, ids) => {
    expect(given_column_ids(columns)).toEqual(ids);
  });

  it.each<[DraftColumn, string | undefined]>([
    [column("on-test", "On test"), undefined],
    [column("on-test", "QA"), "on-test"],
    [column("qa-2", "QA"), "qa-2"],
    [column("", "QA"), undefined],
  ])("the id chip of %j shows %j", (shown, chip) => {
    expect(id_chip(shown)).toBe(chip);
  });

  it("leaves columns without a name off the board", () => {
    expect(sheet_board_columns([column("qa", "QA"), column("", ""), column("pr", "PR", "approved")])).toEqual([
      "backlog",
      "ready",
      "development",
      "review",
      "qa",
      "approved",
      "pr",
      "done",
    ]);
  });
});

describe("removing a column", () => {
  const cards = { "on-test": 1, "in-pr": 3 };
  it.each<[DraftColumn, { title: string; allowed: boolean }]>([
    [column("on-test", "On test "), { title: "1 card is in On test. Move it out first.", allowed: false }],
    [column("in-pr", "", "approved"), { title: "3 cards are in in-pr. Move them out first.", allowed: false }],
    [column("qa", "QA"), { title: "Remove this column", allowed: true }],
    [column("", "on-test"), { title: "Remove this column", allowed: true }],
  ])("%j", (shown, answer) => {
    expect(removal(shown, cards)).toEqual(answer);
  });
});

describe("adding a column", () => {
  it("appends it at the end of its slot, with the slot's hint", () => {
    expect(add_column_hint([], "review")).toBe("your columns go here");
    const columns = add_column([column("qa", "QA"), column("pr", "PR", "approved")], "review");
    expect(columns).toEqual([column("qa", "QA"), column("", ""), column("pr", "PR", "approved")]);
    expect(add_column_hint(columns, "review")).toBe("between Review and Approved");
    expect(add_column_hint(columns, "approved")).toBe("between Approved and Done");
  });
});

describe("dropping a column", () => {
  const R1 = column("r1", "R1");
  const R2 = column("r2", "R2");
  const A1 = column("a1", "A1", "approved");
  const A2 = column("a2", "A2", "approved");
  const LIST = [R1, R2, A1, A2];
  const ids = (columns: DraftColumn[]) => columns.map((each) => `${each.id}:${each.after}`);
  it.each<[string, number, DropTarget, string[]]>([
    ["a column after Review to the top of the slot after Approved", 0, { after: "approved", at: 0 }, ["r2:review", "r1:approved", "a1:approved", "a2:approved"]],
    ["a column after Review to the end of the slot after Approved", 1, { after: "approved", at: 2 }, ["r1:review", "a1:approved", "a2:approved", "r2:approved"]],
    ["the last column after Approved to the top of its slot", 3, { after: "approved", at: 0 }, ["r1:review", "r2:review", "a2:approved", "a1:approved"]],
    ["a column to just before the one after it", 2, { after: "approved", at: 1 }, ["r1:review", "r2:review", "a1:approved", "a2:approved"]],
    ["a column after Approved to the end of the slot after Review", 2, { after: "review", at: 2 }, ["r1:review", "r2:review", "a1:review", "a2:approved"]],
    ["a column after Review to the top of its slot", 1, { after: "review", at: 0 }, ["r2:review", "r1:review", "a1:approved", "a2:approved"]],
  ])("%s", (_name, from, target, order) => {
    expect(ids(drop_column(LIST, from, target))).toEqual(order);
  });

  const review = { top: 100, bottom: 200, middles: [125, 175] };
  const approved = { top: 240, bottom: 300, middles: [270] };
  it.each<[number, DropTarget]>([
    [110, { after: "review", at: 0 }],
    [150, { after: "review", at: 1 }],
    [219, { after: "review", at: 2 }],
    [221, { after: "approved", at: 0 }],
    [290, { after: "approved", at: 1 }],
  ])("a pointer at %i targets %j", (y, target) => {
    expect(column_drop_slot(review, approved, y)).toEqual(target);
  });
});

describe("arrival runs and the places they show", () => {
  const project: Project = {
    id: "p",
    name: "Shop",
    repos: [],
    columns: [column("on-test", "On test")],
    actions: [
      { name: "Deploy", merge: "test", showIn: ["development"] },
      { name: "Deploy", kind: "command", command: "x" },
      { name: "Other", merge: "y", showIn: [] },
    ],
  };

  it("choosing an action for a column shows its written lists there", () => {
    const draft = choose_run(open_draft(project), { at: 0, id: "on-test" }, "Deploy");
    expect(draft.columns[0].runs).toBe("Deploy");
    expect(draft.actions.map(({ action }) => action.showIn)).toEqual([["development", "on-test"], undefined, []]);
  });

  it("choosing an action for Review sets the project's run and shows it in review", () => {
    const draft = choose_run(open_draft(project), undefined, "Deploy");
    expect(draft.review_runs).toBe("Deploy");
    expect(draft.actions[0].action.showIn).toEqual(["development", "review"]);
  });

  it("a column that gets a name is switched on in every written list, and stays on", () => {
    let draft = open_draft(project);
    draft = follow_board_columns({ ...draft, columns: [...draft.columns, column("", "", "approved")] });
    expect(draft.actions[0].action.showIn).toEqual(["development"]);
    draft = follow_board_columns({ ...draft, columns: draft.columns.map((each) => (each.id === "" ? { ...each, name: "PR" } : each)) });
    expect(draft.actions.map(({ action }) => action.showIn)).toEqual([["development", "pr"], undefined, ["pr"]]);
  });
});
