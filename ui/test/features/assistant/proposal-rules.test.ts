import { describe, expect, it } from "vitest";
import { open_proposals, track_events } from "../../../src/features/assistant/proposal-log";
import { auto_eligible, confirm_words, refusal_message } from "../../../src/features/assistant/proposal-rules";
import type { Project } from "../../../src/store/projects";

const proposal = (tool: string, args: object = {}) => ({ id: "p1", tool, args: args as Record<string, unknown> });

describe("what auto mode may apply", () => {
  const rows: [string, object, boolean][] = [
    ["move_task", { column: "review" }, true],
    ["move_task", { column: "done" }, false],
    ["update_task", { id: "c1", fields: { title: "x" } }, true],
    ["reorder_task", { id: "c1", position: 1 }, true],
    ["delete_task", { id: "c1" }, false],
    ["reset_task", { id: "c1" }, false],
    ["remove_repo", { repo: "api" }, false],
    ["update_project", { fields: { name: "Store", maxConcurrent: 4 } }, true],
    ["update_project", { fields: { assistantAllow: ["x"] } }, false],
    ["update_project", { fields: { reviewRuns: "Lint" } }, false],
    ["update_project", { fields: { taskInstructions: "" } }, false],
    ["update_project", { fields: { assistantInstructions: "y" } }, false],
    ["update_repo", { repo: "api", fields: { defaultBranch: "dev" } }, true],
    ["update_repo", { repo: "api", fields: { setup: "make" } }, false],
    ["update_repo", { repo: "api", fields: { path: "/x" } }, false],
    ["add_repo", { path: "/x" }, false],
    ["set_action", { action: { name: "x" } }, false],
    ["delete_action", { name: "x" }, true],
  ];
  it.each(rows)("%s %j → %s", (tool, args, eligible) => {
    expect(auto_eligible(proposal(tool, args))).toBe(eligible);
  });

  it("words the card by whether auto mode covers it", () => {
    expect(confirm_words(proposal("move_task", { column: "review" }), false)).toEqual({ reason: "not the move you asked for", note: "auto mode is off" });
    expect(confirm_words(proposal("move_task", { column: "review" }), true)).toEqual({ reason: "no turn behind this one", note: "auto mode is on" });
    expect(confirm_words(proposal("delete_action", { name: "x" }), false)).toEqual({ reason: "asked every time", note: "auto mode is off" });
    expect(confirm_words(proposal("move_task", { column: "done" }), true)).toEqual({ reason: "Done is always asked", note: "auto mode never covers this" });
    expect(confirm_words(proposal("set_action", { action: {} }), true)).toEqual({ reason: "always asked", note: "auto mode never covers this" });
  });

  it("words a refusal with and without a reason", () => {
    expect(refusal_message("move_task", "")).toBe("No — I did not allow move_task.");
    expect(refusal_message("move_task", "Only the first one.")).toBe("No — I did not allow move_task. Only the first one.");
  });
});

describe("the proposals a log leaves open", () => {
  const propose = (id: string, tool: string, args: object = {}) => ({ type: "propose", id, tool, args });
  const answer = (proposal: string, ok: boolean, by?: string) => ({ type: "answer", proposal, ok, ...(by ? { by } : {}) });

  it("closes at the first answer, keeps a remote Yes to what auto mode never covers open for the person", () => {
    const events = [
      propose("a1", "move_task", { tasks: ["c1"], column: "review" }),
      propose("a2", "delete_task", { id: "c1" }),
      propose("a3", "set_action", { action: { name: "x" } }),
      propose("a4", "reorder_task", { id: "c1", position: 1 }),
      propose("a5", "delete_action", { name: "y" }),
      answer("a1", true, "remote"),
      answer("a2", true, "remote"),
      answer("a3", true, "remote"),
      answer("a4", false),
      answer("a4", true, "remote"),
      answer("a5", false, "remote"),
      propose("a1", "move_task", { tasks: ["c9"], column: "done" }),
    ];
    const tracker = track_events(events);
    expect(tracker.list().map((p) => p.id)).toEqual(["a2", "a3"]);
    expect([...tracker.confirmed_outside]).toEqual(["a2", "a3"]);
    expect(open_proposals(events, undefined, new Set(["a3"])).map((p) => p.id)).toEqual(["a2"]);
  });

  it("keeps a remote Yes open for every move whose consequence leaves the board", () => {
    const project: Project = {
      id: "p",
      name: "Shop",
      repos: [],
      reviewRuns: "Lint",
      actions: [{ name: "Lint", kind: "command", command: "make lint" }],
      columns: [
        { id: "qa", name: "QA", after: "review", runs: "Lint" },
        { id: "staging", name: "Staging", after: "approved" },
      ],
    };
    const rows: [string, boolean][] = [
      ["ready", false],
      ["development", false],
      ["staging", false],
      ["approved", true],
      ["done", true],
      ["qa", true],
      ["review", true],
    ];
    const events = rows.flatMap(([column], i) => [propose(`m${i}`, "move_task", { tasks: ["c1"], column }), answer(`m${i}`, true, "remote")]);
    const held = rows.filter(([, kept]) => kept).map(([column]) => `m${rows.findIndex(([other]) => other === column)}`);
    expect(track_events(events, project).list().map((p) => p.id)).toEqual(held);
    // Review runs nothing on arrival once the project names no action for it.
    expect(track_events(events, { ...project, reviewRuns: undefined }).list().map((p) => p.id)).toEqual(held.filter((id) => id !== "m6"));
  });

  it("lets the person's own answer close a proposal that was confirmed from outside", () => {
    const tracker = track_events([propose("b1", "remove_repo", { repo: "web" }), answer("b1", true, "remote")]);
    expect(tracker.close({ proposal: "b1", ok: true })).toMatchObject({ kind: "closed" });
    expect(tracker.list()).toEqual([]);
    expect(tracker.confirmed_outside.size).toBe(0);
  });
});
