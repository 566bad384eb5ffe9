import { describe, expect, it } from "vitest";
import {
  action_description,
  action_problems,
  copied_from_line,
  copy_action_name,
  effective_places,
  param_hints,
  pill_list,
  reads_param,
  reference_pieces,
  rename_action_refs,
  switch_action_kind,
  unfinished_sentence,
  where_shown,
} from "../../../../src/features/settings/config/actions";
import type { Action, CustomColumn } from "../../../../src/store/projects";

const BOARD = ["backlog", "ready", "development", "review", "on-test", "approved", "done"];
const COLUMNS: CustomColumn[] = [{ id: "on-test", name: "On test", after: "review" }];
const PILLS = pill_list(BOARD, ["staging"]);

describe("switching an action's kind", () => {
  it("shelves the command with its parameters and brings it back, the name and places carried both ways", () => {
    const command: Action = { kind: "command", name: "Deploy", showIn: ["review"], command: "make deploy ENV=$env", params: [{ name: "env", default: "test" }] };
    const to_prompt = switch_action_kind(command, "prompt", {});
    expect(to_prompt.action).toEqual({ kind: "prompt", name: "Deploy", showIn: ["review"], prompt: "" });
    const renamed = { ...to_prompt.action, name: "Ship", showIn: ["done"] };
    const back = switch_action_kind(renamed, "command", to_prompt.shelf);
    expect(back.action).toEqual({ ...command, name: "Ship", showIn: ["done"] });
    expect(back.shelf.prompt).toEqual(renamed);
  });

  it("keeps an unset place list unset and changes nothing for the same kind", () => {
    const merge: Action = { name: "To test", merge: "test" };
    expect(switch_action_kind(merge, "command", {}).action).toEqual({ kind: "command", name: "To test", command: "" });
    expect(switch_action_kind(merge, "merge", {}).action).toBe(merge);
  });
});

describe("copy_action_name", () => {
  it.each([
    ["Deploy", ["Deploy"], "Deploy copy"],
    ["Deploy", ["Deploy", "Deploy copy"], "Deploy copy 2"],
    ["Deploy ", ["Deploy ", "Deploy copy", "Deploy copy 2"], "Deploy copy 3"],
    ["  ", ["  "], ""],
  ])("%j among %j is %j", (name, names, copy) => {
    expect(copy_action_name(name, names)).toBe(copy);
  });
});

describe("rename_action_refs", () => {
  const columns: CustomColumn[] = [
    { id: "on-test", name: "On test", after: "review", runs: "Deploy" },
    { id: "in-pr", name: "In PR", after: "approved", runs: "Other" },
  ];

  it("carries a column's and Review's run along with each keystroke", () => {
    const once = rename_action_refs("Deploy", "Deploy!", columns, "Deploy");
    expect(once.columns.map((column) => column.runs)).toEqual(["Deploy!", "Other"]);
    expect(once.review_runs).toBe("Deploy!");
  });

  it("drops the references when the name is erased, and typing it again does not bring them back", () => {
    const erased = rename_action_refs("D", "", columns.map((column) => ({ ...column, runs: column.runs === "Deploy" ? "D" : column.runs })), "D");
    expect(erased.columns[0]).not.toHaveProperty("runs");
    expect(erased.review_runs).toBeUndefined();
    const retyped = rename_action_refs("", "D", erased.columns, erased.review_runs);
    expect(retyped.columns[0]).not.toHaveProperty("runs");
    expect(retyped.review_runs).toBeUndefined();
  });
});

describe("places", () => {
  it.each<[string, Action, string[], string]>([
    ["unset shows on every column", { name: "A", merge: "x" }, BOARD, "all columns"],
    ["a written list in pill order", { name: "A", merge: "x", showIn: ["done", "project", "review"] }, ["project", "review", "done"], "Project · Review · Done"],
    ["a place no column has any longer stays offered", { name: "A", merge: "x", showIn: ["staging", "on-test"] }, ["on-test", "staging"], "On test · staging"],
    ["a place outside the pill list drops", { name: "A", merge: "x", showIn: ["gone"] }, [], "nowhere"],
  ])("%s", (_name, action, places, summary) => {
    const effective = effective_places(action, PILLS, BOARD);
    expect(effective).toEqual(places);
    expect(where_shown(effective, BOARD, COLUMNS)).toBe(summary);
  });
});

describe("action_problems", () => {
  it.each<[string, Action, string[], string[]]>([
    ["a finished merge", { name: "To test", merge: "test" }, BOARD, []],
    [
      "a new action",
      { kind: "merge", name: "", merge: "" },
      BOARD,
      ["No label. Name it, or delete the action.", "No branch to merge into. Name one, or delete the action."],
    ],
    ["a command without a line", { kind: "command", name: "Run", command: "  " }, BOARD, ["No line to run. Write one, or delete the action."]],
    ["a prompt without text", { kind: "prompt", name: "Ask", prompt: "" }, BOARD, ["No prompt to send. Write one, or delete the action."]],
    [
      "a merge on the project's row without a source",
      { name: "Release", merge: "release" },
      ["project"],
      ["This action appears on the project row, which has no card branch. Name the source branch."],
    ],
    ["a merge into a branch git refuses", { name: "Bad", merge: "-f", from: "a..b" }, ["project"], ["-f is not a branch name git accepts.", "a..b is not a branch name git accepts."]],
    [
      "a parameter just added has no valid name",
      { kind: "command", name: "Run", command: "make", params: [{ name: "" }] },
      BOARD,
      ["Parameter names must start with a letter or underscore. Use only letters, numbers, and underscores."],
    ],
    [
      "a parameter named twice",
      { kind: "prompt", name: "Ask", prompt: "${a}", params: [{ name: "a" }, { name: "b" }, { name: "a", default: "x" }] },
      BOARD,
      ["“a” is named twice. Two rows under one name are one parameter."],
    ],
  ])("%s", (_name, action, places, problems) => {
    expect(action_problems(action, places)).toEqual(problems);
  });

  it.each([
    [1, "1 action is unfinished."],
    [3, "3 actions are unfinished."],
  ])("%i unfinished reads %j", (count, text) => {
    expect(unfinished_sentence(count)).toBe(text);
  });
});

describe("parameter hints", () => {
  it.each<[string, Action, string[]]>([
    ["every parameter read and defaulted", { kind: "command", name: "R", command: "run ${env} $mode", params: [{ name: "env", default: "a" }, { name: "mode", default: "b" }] }, []],
    [
      "a parameter twice and one without a default",
      { kind: "command", name: "R", command: "run $a", params: [{ name: "a" }, { name: "a", default: "x" }] },
      [
        "A parameter with no default stops a column's arrival from running this. Somebody has to press the button and type it.",
        "“a” is named twice. Two rows under one name are one parameter.",
      ],
    ],
    [
      "a bad name, and names the line never reads",
      { kind: "command", name: "R", command: "run $envx ${mode", params: [{ name: "9x", default: "1" }, { name: "env", default: "1" }, { name: "mode", default: "1" }] },
      [
        "A parameter's name is what the text reads it by, so it starts with a letter or an underscore and holds letters, digits and underscores.",
        "The line never reads env. Write ${env} where the value goes.",
      ],
    ],
    ["a prompt that never reads its parameter", { kind: "prompt", name: "P", prompt: "Write notes", params: [{ name: "topic", default: "x" }] }, ["The prompt never reads topic. Write ${topic} where the value goes."]],
  ])("%s", (_name, action, hints) => {
    expect(param_hints(action)).toEqual(hints);
  });

  it.each([
    ["$env", true],
    ["${env}", true],
    ["x=$env.", true],
    ["$envx", false],
    ["${envx}", false],
    ["env", false],
  ])("%j reads env: %s", (text, read) => {
    expect(reads_param(text, "env")).toBe(read);
  });

  it("marks only references to valid names, braced or before a non-name character", () => {
    expect(reference_pieces("deploy ${env} $mode$env_x $nope", ["env", "mode", "9bad"])).toEqual([
      { text: "deploy ", reference: false },
      { text: "${env}", reference: true },
      { text: " ", reference: false },
      { text: "$mode", reference: true },
      { text: "$env_x $nope", reference: false },
    ]);
  });
});

describe("texts of a row", () => {
  it.each<[string, Action, string[], string]>([
    [
      "a merge shown on the project's row",
      { name: "R", merge: "test", from: "" },
      ["project"],
      "Merges the card's branch into test without approving the card, changing its base branch, or moving it. On the project's row it merges a branch you name.",
    ],
    ["a merge without a target", { name: "R", merge: " " }, BOARD, "Merges the card's branch into the branch you name without approving the card, changing its base branch, or moving it."],
    [
      "a command in one repo asking for parameters",
      { kind: "command", name: "R", command: "x", repo: "api", params: [{ name: "env" }, { name: "mode" }] },
      BOARD,
      "Runs in the card's api worktree, in a window of its own, with a port no other card holds. Pressing it asks for env, mode first.",
    ],
    ["a command in any repo", { kind: "command", name: "R", command: "x" }, BOARD, "Runs in the card's worktree, in a window of its own, with a port no other card holds."],
  ])("%s", (_name, action, places, text) => {
    expect(action_description(action, places)).toBe(text);
  });

  it.each<[Action, string[], string]>([
    [{ name: "Deploy copy", merge: "x" }, BOARD, "copied from Deploy · new worktree work/_actions/deploy-copy/"],
    [{ name: "", merge: "x" }, ["project"], "copied from Deploy · new worktree work/_project/action/"],
    [{ kind: "prompt", name: "Deploy copy", prompt: "x" }, BOARD, "copied from Deploy · starts with no run history"],
  ])("the copy %j reads %j", (action, places, line) => {
    expect(copied_from_line(action, "Deploy", places)).toBe(line);
  });
});
