import { describe, expect, it } from "vitest";
import { asked_label, describe_card_action, describe_project_action, last_run_class } from "../../../src/features/actions/describe";
import type { Task } from "../../../src/store/board-types";
import type { Action, Project } from "../../../src/store/projects";
import { card } from "./support/action-world";

const project: Project = { id: "p", name: "P", repos: [{ name: "api", path: "/a", defaultBranch: "main" }, { name: "web", path: "/w", defaultBranch: "main" }] };
const notes: Action = { kind: "prompt", name: "Notes", prompt: "Write notes" };

describe("tooltips", () => {
  it.each([
    [
      "a started card's Claude Code turn",
      notes,
      { started: true },
      undefined,
      false,
      "Send a prompt to an agent in this card's api worktree.\nThe card's agent may be writing there too.\nThe turn edits files without asking, and can open command windows through Varnok.",
    ],
    [
      "a borrowing card on the branch it landed on, a Codex turn",
      { ...notes, agent: "codex" },
      { ranAt: "x", branch: "varnok/a-x" },
      { branch: "test", where: "local", landed: true },
      true,
      "Check test back out in api and send a prompt to an agent there.\ntest is the branch this card landed on, checked out detached.\nThe directory goes when the turn ends.\nThe turn edits files and runs commands without asking, and can open command windows through Varnok.",
    ],
    [
      "a prompt in the project's worktree",
      { ...notes, needsWorktree: false },
      { started: true },
      undefined,
      false,
      "Send a prompt about this card to an agent in the project's worktree.\nThe turn edits files without asking, and can open command windows through Varnok.",
    ],
  ] as [string, Action, Partial<Task>, never, boolean, string][])("%s", (_what, action, fields, run_branch, borrows, text) => {
    expect(describe_card_action(action, card("c", fields), project, run_branch, borrows)).toBe(text);
  });

  it("names the patterns the project allows, and the other kinds in a line", () => {
    const allowing = { ...project, assistantAllow: ["Bash(npm test)", "WebFetch"] };
    expect(describe_card_action(notes, card("c", { started: true }), allowing, undefined, false).split("\n").at(-1)).toBe("It can also call Bash(npm test), WebFetch.");
    expect(describe_card_action({ name: "Ship", merge: "test" }, card("c"), project, undefined, false)).toBe("Merge into test.");
    expect(describe_card_action({ kind: "command", name: "S", command: "npm start", repo: "web" }, card("c"), project, undefined, false)).toBe(
      "Run npm start in this card's web worktree.",
    );
  });

  it("the project row adds its last run: when, abandoned, and each failed repo's reason", () => {
    const release: Action = { name: "Release", merge: "main", from: "release" };
    const records = { api: { startedAt: 1_000, error: "api broke", at: 61_000 }, web: { startedAt: 1_000, error: "web broke", at: 50_000 } };
    expect(describe_project_action(release, project, records, 181_000)).toBe("Merge release into main · last run 2m ago\napi: api broke\nweb: web broke");
    expect(describe_project_action(release, project, { api: { startedAt: 1_000 } }, 11_000)).toBe("Merge release into main · last run 10s ago · abandoned, the app stopped mid-run");
    expect(describe_project_action({ kind: "command", name: "S", command: "make" }, project, undefined, 0)).toBe("Run make in the project's worktree of api");
    expect(describe_project_action(notes, project, {}, 0)).toBe("Ask the project assistant");
    expect([last_run_class(records), last_run_class({ api: { startedAt: 1 } }), last_run_class({ api: { startedAt: 1, at: 2 } }), last_run_class(undefined)]).toEqual([
      "failed",
      "abandoned",
      "landed",
      undefined,
    ]);
    expect([asked_label(notes, true), asked_label(notes, false), asked_label({ kind: "command", name: "S" }, true)]).toEqual(["Ask", "Send", "Run"]);
  });
});
