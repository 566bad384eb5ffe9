import { describe, expect, it } from "vitest";
import { add_action, choose_run, copy_action, rename_action, set_action } from "../../../../src/features/settings/config/action-edits";
import { follow_board_columns } from "../../../../src/features/settings/config/column-list";
import { open_draft, type ConfigDraft } from "../../../../src/features/settings/config/draft";
import { saved_project } from "../../../../src/features/settings/config/save";
import { sheet_facts } from "../../../../src/features/settings/config/sheet-facts";
import type { Project } from "../../../../src/store/projects";

const PROJECT: Project = {
  id: "p1",
  name: "Shop",
  assistantAgent: "codex",
  repos: [{ name: "api", path: "/code/api", defaultBranch: "main", setup: "npm ci", extra: 1 }],
  reviewRuns: "Deploy",
  columns: [{ id: "on-test", name: "On test", after: "review", runs: "Deploy" }],
  actions: [{ name: "Deploy", merge: "test" }],
  env: { A: "1" },
  custom: { kept: true },
};

const save = (draft: ConfigDraft) => saved_project(PROJECT, draft, sheet_facts(draft));
const edit = (change: (draft: ConfigDraft) => ConfigDraft) => save(follow_board_columns(change(open_draft(PROJECT))));

describe("the record Save writes", () => {
  it("keeps every key as it was when nothing was edited", () => {
    expect(save(open_draft(PROJECT))).toEqual(PROJECT);
    expect(Object.keys(save(open_draft(PROJECT)))).toEqual(Object.keys(PROJECT));
  });

  it("trims names and texts, leaves blank ones out, appends new keys and keeps the old ones in place", () => {
    const saved = edit((draft) => ({
      ...draft,
      name: "  Store ",
      ticket: " ",
      repos: [{ ...draft.repos[0], setup: "  " }, { name: "web", path: "/code/web", defaultBranch: "main", setup: " make " }],
      assistant_instructions: "  Be brief. ",
      allow_text: "\n  mcp__jira__*  \n\nmcp__x\n",
      env_text: " B = 2 \nA=3",
    }));
    expect(saved).toEqual({
      id: "p1",
      name: "Store",
      assistantAgent: "codex",
      repos: [
        { name: "api", path: "/code/api", defaultBranch: "main", extra: 1 },
        { name: "web", path: "/code/web", defaultBranch: "main", setup: "make" },
      ],
      reviewRuns: "Deploy",
      columns: [{ id: "on-test", name: "On test", after: "review", runs: "Deploy" }],
      actions: [{ name: "Deploy", merge: "test" }],
      env: { B: "2", A: "3" },
      custom: { kept: true },
      assistantInstructions: "Be brief.",
      assistantAllow: ["mcp__jira__*", "mcp__x"],
    });
    expect(Object.keys(saved.repos[1])).toEqual(["name", "path", "defaultBranch", "setup"]);
  });

  it("takes out the keys whose lists and texts became empty", () => {
    const saved = edit((draft) => ({ ...draft, actions: [], columns: [], review_runs: undefined, env_text: "", allow_text: " \n " }));
    expect(saved).toEqual({ id: "p1", name: "Shop", assistantAgent: "codex", repos: PROJECT.repos, custom: { kept: true } });
  });

  it("gives new columns their ids and saves an arrival run without the trailing space the action was typed with", () => {
    const saved = edit((draft) => {
      const renamed = rename_action(draft, 0, "Ship ");
      const with_column = { ...renamed, columns: [...renamed.columns, { id: "", name: " Review ", after: "approved" as const }] };
      return choose_run(with_column, { at: 1, id: "review-2" }, "Ship ");
    });
    expect(saved.columns).toEqual([
      { id: "on-test", name: "On test", after: "review", runs: "Ship" },
      { id: "review-2", name: "Review", after: "approved", runs: "Ship" },
    ]);
    expect(saved.actions).toEqual([{ name: "Ship", merge: "test" }]);
    expect(saved.reviewRuns).toBe("Ship");
  });

  it("saves a written list of every column, and no other place, as unset", () => {
    const written = edit((draft) => set_action(draft, 0, (entry) => ({ ...entry, action: { ...entry.action, showIn: sheet_facts(draft).places[0] } })));
    expect(written.actions).toEqual([{ name: "Deploy", merge: "test" }]);
    const narrowed = edit((draft) => set_action(draft, 0, (entry) => ({ ...entry, action: { ...entry.action, showIn: ["done", "gone", "project"] } })));
    expect(narrowed.actions).toEqual([{ name: "Deploy", merge: "test", showIn: ["project", "done"] }]);
  });

  it("saves a copy as an ordinary action right after its original, and a new column stays on in a written list", () => {
    const saved = edit((draft) => {
      const copied = copy_action(draft, 0).draft;
      const written = set_action(copied, 1, (entry) => ({ ...entry, action: { ...entry.action, showIn: ["review"] } }));
      const grown = follow_board_columns({ ...written, columns: [...written.columns, { id: "", name: "In PR", after: "approved" }] });
      return add_action(grown).draft;
    });
    expect(saved.actions?.slice(0, 2)).toEqual([
      { name: "Deploy", merge: "test" },
      { name: "Deploy copy", merge: "test", showIn: ["review", "in-pr"] },
    ]);
  });
});
