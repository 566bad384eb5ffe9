import { describe, expect, it } from "vitest";
import {
  heading_of,
  initial_form_state,
  matching_cards,
  TaskFormModel,
  toggle_repo,
  waits_hint,
  type TaskFormInputs,
  type TaskFormState,
} from "../../../../src/features/board/form/task-form";
import type { Task } from "../../../../src/store/board-types";
import type { Repo } from "../../../../src/store/projects";
import { card } from "../card-fixture";

const repo = (name: string, defaultBranch = "main"): Repo => ({ name, path: `/r/${name}`, defaultBranch });
const api = repo("api");
const web = repo("web", "trunk");

function form(inputs: Partial<TaskFormInputs>, state: Partial<TaskFormState> = {}): TaskFormModel {
  const full: TaskFormInputs = { task: undefined, taskId: "0a1b2c3d", repos: [api, web], others: [], branchesByRepo: {}, ticketBranch: undefined, ...inputs };
  return new TaskFormModel(full, { ...initial_form_state(full, "claude"), ...state });
}

describe("heading_of", () => {
  it.each([
    ["the first line, trimmed", "  Fix login  \nmore", "Fix login"],
    ["a Markdown heading loses its mark", "## Fix login\n", "Fix login"],
    ["seven hashes are no heading", "####### x", "####### x"],
    ["pasted lines and blanks among them are skipped", "Pasted image: /s/a.png\n\nPasted image: /s/b.png\n## Fix login", "Fix login"],
    ["a pasted line then a blank and text", "Pasted image: /s/a.png\n\nDo it", "Do it"],
    ["a body that begins with a blank line has no title", "\nFix login", ""],
    ["a pasted line without a path is text", "Pasted image: ", "Pasted image:"],
    ["an empty body", "", ""],
  ])("%s", (_, body, heading) => {
    expect(heading_of(body)).toBe(heading);
  });
});

describe("a new card", () => {
  it.each([
    ["an empty body", {}, {}, false],
    ["a title", {}, { body: "Fix login" }, true],
    ["a title whose slug is empty", {}, { body: "!!!" }, false],
    ["a title whose slug is empty but a typed branch", {}, { body: "!!!", branch: "fix", branchEdited: true }, true],
    ["the branch emptied", {}, { body: "Fix login", branch: "", branchEdited: true }, false],
    ["no repo picked", {}, { body: "Fix login", picked: [] }, false],
    ["a project without repos", { repos: [] }, { body: "Fix login" }, false],
    ["a typed branch git refuses", {}, { body: "Fix login", branch: "a..b", branchEdited: true }, false],
    ["a base git refuses", {}, { body: "Fix login", bases: { api: "-rf" } }, false],
    ["a target git refuses", {}, { body: "Fix login", targets: { web: "bad name" } }, false],
  ])("%s: ready %s", (_, inputs, state, ready) => {
    expect(form(inputs, state).ready).toBe(ready);
  });

  it("names each branch git would refuse", () => {
    const model = form({}, { body: "Fix", branch: "x y", branchEdited: true, targets: { web: "-d" } });
    expect(model.branchProblems).toEqual(["varnok/0a1b2c3d-x y is not a branch name git accepts.", "-d is not a branch name git accepts."]);
  });

  it("files the fields typed, in the saved key order", () => {
    const model = form(
      { others: [card("b1", { column: "ready" })] },
      { body: "  ## Fix login\nThe form.  ", ticket: " PROJ-1 ", model: " opus ", agent: "codex", branch: "login", branchEdited: true, waits: ["b1", "gone"], targets: { web: "trunk" } },
    );
    const fields = model.fields(["/s/pasted-1.png"], "claude");
    expect(fields).toEqual({
      title: "Fix login",
      ticket: "PROJ-1",
      agent: "codex",
      model: "opus",
      body: "Pasted image: /s/pasted-1.png\n\n## Fix login\nThe form.",
      branch: "varnok/0a1b2c3d-login",
      repos: ["api", "web"],
      baseByRepo: { api: "main", web: "trunk" },
      startsAfter: ["b1"],
    });
    expect(Object.keys(fields)).toEqual(["title", "ticket", "agent", "model", "body", "branch", "repos", "baseByRepo", "startsAfter"]);
  });

  it("an untyped branch stores no branch and follows the title", () => {
    const model = form({}, { body: "Fix the Login form" });
    expect(model.effective).toBe("fix-the-login-form");
    expect(model.fields([], "claude").branch).toBeUndefined();
  });

  it("picking repos in any order keeps the project's order", () => {
    const state = initial_form_state({ task: undefined, taskId: "x", repos: [api, web], others: [], branchesByRepo: {}, ticketBranch: undefined }, "claude");
    const only_web = toggle_repo(state, [api, web], "api");
    expect(only_web.picked).toEqual(["web"]);
    expect(toggle_repo(only_web, [api, web], "api").picked).toEqual(["api", "web"]);
  });
});

describe("bases and targets", () => {
  const branches = { api: ["main", "feature/ABC-1"], web: ["trunk"] };
  const ticketed = { branchesByRepo: branches, ticketBranch: "feature/{key}" };

  it("a ticket branch that exists becomes the base there; elsewhere it is the stored target", () => {
    const model = form(ticketed, { body: "Fix", ticket: "ABC-1" });
    expect([model.baseFor("api"), model.baseFor("web")]).toEqual(["feature/ABC-1", "trunk"]);
    expect([model.targetText("api"), model.targetText("web")]).toEqual(["feature/ABC-1", "feature/ABC-1"]);
    expect(model.fields([], "claude").targetByRepo).toEqual({ web: "feature/ABC-1" });
    expect(model.ticketNote).toBe("Merges into feature/ABC-1.");
    expect(model.options("web")).toEqual(["feature/ABC-1", "trunk"]);
  });

  it.each([
    ["a pattern without a ticket", { ticketBranch: "feature/{key}" }, "Ticketed cards merge into feature/{key}."],
    ["no pattern", {}, "Shown on the card and used by filters."],
  ])("ticket note with %s", (_, inputs, note) => {
    expect(form(inputs, { ticket: "" }).ticketNote).toBe(note);
  });

  it("waiting for a card that merges elsewhere makes its target the default base", () => {
    const blocker = card("b1", { column: "development", repos: ["api"], baseByRepo: { api: "main" }, targetByRepo: { api: "release" } });
    const model = form({ others: [blocker] }, { body: "Fix", waits: ["b1"] });
    expect([model.baseFor("api"), model.baseFor("web")]).toEqual(["release", "trunk"]);
    expect(model.bases).toEqual(["release", "trunk"]);
  });

  it("a target equal to the base stores nothing; an emptied base stands for the default", () => {
    const model = form({}, { body: "Fix", bases: { api: "" }, targets: { api: "main", web: "" } });
    expect(model.baseText("api")).toBe("");
    expect(model.baseFor("api")).toBe("main");
    expect(model.fields([], "claude").targetByRepo).toBeUndefined();
  });

  it("cut notes name bases that do not exist yet, where the branches are known", () => {
    const model = form({ branchesByRepo: { api: ["main"] } }, { body: "Fix", bases: { api: "next", web: "next" } });
    expect(model.cutNote).toEqual(["next does not exist in api yet, and is cut from main when the task starts."]);
    const single = form({ repos: [api], branchesByRepo: { api: ["main"] } }, { body: "Fix", bases: { api: "next" } });
    expect(single.cutNote).toEqual(["next does not exist yet, and is cut from main when the task starts."]);
  });
});

describe("a card that has run", () => {
  const ran: Task = card("0a1b2c3d", {
    title: "Fix login",
    body: "Opening prompt",
    column: "review",
    started: true,
    ranAt: "2026-01-01T00:00:00.000Z",
    repos: ["web", "api"],
    baseByRepo: { web: "trunk", api: "dev" },
    targetByRepo: { api: "release" },
    branch: "varnok/0a1b2c3d-fix-login",
    agent: "codex",
    startsAfter: ["zz"],
  });

  it("keeps its filing fields and changes only the title, ticket and targets", () => {
    const state = initial_form_state({ task: ran, taskId: ran.id, repos: [api, web], others: [], branchesByRepo: {}, ticketBranch: undefined }, "claude");
    expect([state.branch, state.branchEdited, state.bases]).toEqual(["fix-login", true, { api: "dev" }]);
    const model = form({ task: ran, taskId: ran.id }, { ...state, title: " Fix the login ", ticket: "T-9", body: "ignored", targets: { api: "release", web: "trunk" } });
    expect(model.hasRun).toBe(true);
    expect(model.ready).toBe(true);
    expect(model.fields([], "claude")).toEqual({
      title: "Fix the login",
      ticket: "T-9",
      agent: "codex",
      model: "",
      body: "Opening prompt",
      branch: "varnok/0a1b2c3d-fix-login",
      repos: ["web", "api"],
      baseByRepo: { web: "trunk", api: "dev" },
      startsAfter: ["zz"],
      targetByRepo: { api: "release" },
    });
  });

  it("an emptied title is not ready", () => {
    expect(form({ task: ran, taskId: ran.id }, { title: " " }).ready).toBe(false);
  });
});

describe("waits", () => {
  // c2 waits for the card being filed (0a1b2c3d) through c1; d1 is in Done.
  const others = [
    card("c1", { column: "ready", title: "One", startsAfter: ["0a1b2c3d"] }),
    card("c2", { column: "backlog", title: "Two", ticket: "PROJ-2", startsAfter: ["c1"] }),
    card("d1", { column: "done", title: "Old" }),
    card("e1", { column: "review", title: "Three" }),
    card("e2", { column: "backlog", title: "Four" }),
  ];
  const model = form({ others }, { waits: ["e2"] });

  it("offers neither Done cards, nor cards behind this one, nor cards already waited for", () => {
    expect(model.offered.map((one) => one.id)).toEqual(["e1"]);
  });

  it.each([
    ["0a1b2c3d", "A card cannot start after itself."],
    ["zz", "That card is not on this board."],
    ["d1", "Old is in Done, so there is nothing to wait for."],
    ["e2", "This card already starts after Four."],
    ["c2", "Two already starts after this card."],
    ["e1", undefined],
  ])("waiting for %s: %s", (id, why) => {
    expect(model.whyNotWait(id)).toBe(why);
  });

  it("the list matches title, ticket or id, and the hint follows the count", () => {
    expect(matching_cards(others, "proj-2").map((one) => one.id)).toEqual(["c2"]);
    expect(matching_cards(others, "E1").map((one) => one.id)).toEqual(["e1"]);
    expect(matching_cards(others, "").length).toBe(5);
    expect([waits_hint(0), waits_hint(1), waits_hint(3)]).toEqual([
      "Name a card to wait for.",
      "Waits in Ready until that card lands.",
      "Waits in Ready until these cards land.",
    ]);
  });
});
