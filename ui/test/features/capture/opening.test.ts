import { describe, expect, it } from "vitest";
import { open_state, panel_mode, type OpeningFacts } from "../../../src/features/capture/opening";
import type { Project } from "../../../src/store/projects";

const shop: Project = {
  id: "5a0b0c0d",
  name: "Shop",
  repos: [
    { name: "api", path: "/work/api", defaultBranch: "main" },
    { name: "web", path: "/work/web", defaultBranch: "trunk", setup: "npm ci" },
  ],
  ticketBranch: "feature/{key}",
};
const blog: Project = { id: "6a0b0c0d", name: "Blog", repos: [{ name: "site", path: "/work/site", defaultBranch: "main" }] };

const facts = (change: Partial<OpeningFacts> = {}): OpeningFacts => ({
  last_mode: "panel",
  open: shop,
  projects: [blog, shop],
  wanted: undefined,
  size: null,
  task_id: "1a2b3c4d",
  branches: { api: ["main", "release"], web: ["trunk"], gone: ["x"] },
  slots_free: true,
  agent: "codex",
  codex_models: undefined,
  ...change,
});

describe("panel_mode", () => {
  it.each([
    [true, true, "typing"],
    [false, true, "typing"],
    [true, false, "panel"],
    [false, false, "notice"],
  ])("project open %s, panel up %s: %s", (project, panelUp, mode) => {
    expect(panel_mode({ project, panelUp })).toBe(mode);
  });
});

describe("open_state", () => {
  it("gives the open project's form, its keys in order, with its branch lists", () => {
    const state = open_state(facts({ size: { width: 600, height: 300 }, codex_models: ["gpt-first"] }));
    expect(state).toEqual({
      mode: "panel",
      size: { width: 600, height: 300 },
      taskId: "1a2b3c4d",
      project: "Shop",
      projectId: "5a0b0c0d",
      projects: [
        { id: "6a0b0c0d", name: "Blog" },
        { id: "5a0b0c0d", name: "Shop" },
      ],
      repos: shop.repos,
      branchesByRepo: { api: ["main", "release"], web: ["trunk"] },
      ticketBranch: "feature/{key}",
      slotsFree: true,
      agent: "codex",
      codexModels: ["gpt-first"],
    });
    expect(Object.keys(state)).toEqual([
      "mode",
      "size",
      "taskId",
      "project",
      "projectId",
      "projects",
      "repos",
      "branchesByRepo",
      "ticketBranch",
      "slotsFree",
      "agent",
      "codexModels",
    ]);
  });

  it.each<[string, Partial<OpeningFacts>, string]>([
    ["another project asked for", { wanted: blog.id }, "Blog"],
    ["an unknown id", { wanted: "deadbeef" }, "Shop"],
    ["no id", {}, "Shop"],
  ])("%s gives the form of %s", (_, change, name) => {
    const state = open_state(facts(change));
    expect(state.mode === "panel" && state.project).toBe(name);
  });

  it("lends no branch lists to a project that is not open, and leaves out what is not known", () => {
    const state = open_state(facts({ wanted: blog.id }));
    expect(state).toMatchObject({ branchesByRepo: {}, repos: blog.repos });
    expect(Object.keys(state)).not.toContain("size");
    expect(Object.keys(state)).not.toContain("ticketBranch");
    expect(Object.keys(state)).not.toContain("codexModels");
  });

  it.each<[string, Partial<OpeningFacts>]>([
    ["the last press found no project", { last_mode: "notice" }],
    ["no project is open now", { open: undefined }],
  ])("gives the notice when %s", (_, change) => {
    expect(open_state(facts({ ...change, size: { width: 420, height: 98 } }))).toEqual({ mode: "notice", size: { width: 420, height: 98 } });
  });
});
