import { describe, expect, it } from "vitest";
import {
  action_available,
  action_shown_in,
  action_spans,
  command_repo,
  merge_action_repos,
  on_project_row,
  type AvailabilityFacts,
} from "../../../src/features/actions/action-model";
import type { Action } from "../../../src/store/projects";

const merge: Action = { name: "Ship", merge: "test" };
const command: Action = { kind: "command", name: "Serve", command: "npm start" };
const prompt: Action = { kind: "prompt", name: "Notes", prompt: "Write notes" };
const own_prompt: Action = { ...prompt, needsWorktree: false };

describe("where an action is drawn", () => {
  it.each([
    [undefined, "review", true, false],
    [undefined, "a-custom-column-added-later", true, false],
    [["project"], "review", false, true],
    [["review", "project"], "review", true, true],
    [["review", "project"], "done", false, true],
  ])("showIn %j on %s: card %s, project row %s", (showIn, column, on_card, on_row) => {
    const action: Action = { ...command, ...(showIn ? { showIn } : {}) };
    expect(action_shown_in(action, column)).toBe(on_card);
    expect(on_project_row(action)).toBe(on_row);
  });
});

describe("repos of a run", () => {
  it("a merge keeps the action's order, only the repos the card spans", () => {
    expect(merge_action_repos(["api", "web", "docs"], { ...merge, repos: ["web", "api"] }, ["api", "web"])).toEqual(["web", "api"]);
    expect(merge_action_repos(["api", "web"], merge, ["web"])).toEqual(["web"]);
    expect(merge_action_repos(["api"], { ...merge, repos: ["docs"] }, ["api"])).toEqual([]);
  });

  it("a command runs in its repo, else the first of the names", () => {
    expect(command_repo({ ...command, repo: "web" }, ["api"])).toBe("web");
    expect(command_repo(command, ["api", "web"])).toBe("api");
    expect(command_repo(command, [])).toBeUndefined();
  });

  it.each([
    [merge, ["api"], true],
    [{ ...merge, repos: ["docs"] }, ["api"], false],
    [{ ...command, repo: "api" }, ["web"], false],
    [{ ...command, repo: "api" }, ["api"], true],
    [command, ["web"], true],
    [prompt, [], true],
  ] as [Action, string[], boolean][])("%j spans a card on %j: %s", (action, card_repos, spans) => {
    expect(action_spans(action, ["api", "web"], card_repos)).toBe(spans);
  });
});

describe("availability", () => {
  const facts = (fields: Partial<AvailabilityFacts>): AvailabilityFacts => ({
    started: false,
    borrows: false,
    spans: true,
    mergeBranch: false,
    runBranch: false,
    ...fields,
  });
  it.each([
    ["a prompt in the project's worktree, on a card that never ran", own_prompt, facts({}), true],
    ["anything else on a card that never ran", prompt, facts({}), false],
    ["a started card that spans", command, facts({ started: true }), true],
    ["a started card that does not span", command, facts({ started: true, spans: false }), false],
    ["a borrowing card's merge with a branch", merge, facts({ borrows: true, mergeBranch: true }), true],
    ["a borrowing card's merge without one", merge, facts({ borrows: true }), false],
    ["a borrowing card's merge that does not span", merge, facts({ borrows: true, mergeBranch: true, spans: false }), false],
    ["a borrowing card's prompt with a run branch", prompt, facts({ borrows: true, runBranch: true }), true],
    ["a borrowing card's command, never", command, facts({ borrows: true, mergeBranch: true, runBranch: true }), false],
  ] as [string, Action, AvailabilityFacts, boolean][])("%s", (_what, action, given, available) => {
    expect(action_available(action, given)).toBe(available);
  });
});
